/*
 * Checks profiles kept as one JSON file each in the "profils" folder. The profile's name is mapped
 * to a file name, and saving and deleting both go through that mapping, so it decides which
 * profiles share a file and keeps names from reaching outside the folder. Listing works the other
 * way: it reads the files and takes the name from inside them. The fixture gives every folder test
 * an application folder under its own temporary directory, which the operations themselves must
 * create.
 */
#include "app/profile_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/safe_write.h"
#include "core/config/settings_write.h"
#include "temp_dir.h"

namespace velisk {
namespace {

using testing::TempDir;
using testing::exists_no_follow;
using testing::names_in;
using testing::read_file;
using testing::write_file;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The version serves as a mark that tells apart profiles with the same name.
config::Profile named(std::string name, std::uint32_t version = 1) {
  config::Profile p;
  p.name = std::move(name);
  p.version = version;
  return p;
}

TEST(ProfileStoreTest, FileNameKeepsLettersDigitsSpaceDashAndLowLine) {
  // White space is trimmed at both ends, then a character outside the kept set becomes one "_",
  // and an empty result becomes "profil". The limit of 80 counts characters, not bytes, so 100 "é"
  // leave 80. In the case of 79 "b" followed by " c", the 81 characters left after trimming are
  // cut to 80, which leaves a space at the end.
  const std::pair<std::string, std::string> cases[] = {
      {"a/b", "a_b.json"},
      {"Éléonore été", "Éléonore été.json"},
      {"中文名", "中文名.json"},
      {"x² - y_3", "x² - y_3.json"},
      {"  inner  spaces  ", "inner  spaces.json"},
      {"a:b", "a_b.json"},
      {"a?b", "a_b.json"},
      {"tab\there", "tab_here.json"},
      {"no\u00a0break", "no_break.json"},
      {"", "profil.json"},
      {"    ", "profil.json"},
      {"!?;", "___.json"},
      {repeat("a", 100), repeat("a", 80) + ".json"},
      {repeat("é", 100), repeat("é", 80) + ".json"},
      {repeat(" ", 3) + repeat("b", 79) + " c", repeat("b", 79) + " .json"},  // cut after trimming
      // Nothing reaches outside the folder or hides a file.
      {"../x", "___x.json"},
      {"/", "_.json"},
      {"/etc/passwd", "_etc_passwd.json"},
      {std::string("a\0b", 3), "a_b.json"},
      {".", "_.json"},
      {"..", "__.json"},
      {"...", "___.json"},
      {"\xff\xfe", "__.json"},
  };
  // A name with a NUL or invalid bytes is still printed here as it stands.
  for (const auto& [name, file] : cases) EXPECT_EQ(profile_file_name(name), file) << name;
}

TEST(ProfileStoreTest, FileNameStaysWithinTheFileNameLimit) {
  // U+20000 is a letter of four bytes: 80 of them would need 320 bytes.
  const std::string wide = "\xf0\xa0\x80\x80";
  const std::string names[] = {repeat(wide, 100), repeat("中", 100), "a" + repeat(wide, 79)};
  for (const auto& name : names) {
    const std::string file = profile_file_name(name);
    EXPECT_LE(file.size(), kMaxFileNameBytes);
    EXPECT_TRUE(file.ends_with(".json"));
  }
  // The byte limit bites before the 80 characters do: 62 letters of four bytes and ".json" make
  // 253 bytes, and one more letter would make 257. A letter is never split.
  EXPECT_EQ(profile_file_name(repeat(wide, 100)), repeat(wide, 62) + ".json");
  // At three bytes a letter, 80 letters and ".json" take 245 bytes, so the character limit
  // applies.
  EXPECT_EQ(profile_file_name(repeat("中", 100)), repeat("中", 80) + ".json");
}

class ProfileStoreFolder : public ::testing::Test {
 protected:
  std::string app() const { return dir_ / "fr.veilmaskwright"; }
  std::string profiles() const { return app() + "/profils"; }
  folders::FolderResult app_data() const { return app(); }
  // Keeps the order list_profiles gives. A failed listing marks the test as failed and returns no
  // names, so the caller can go on.
  std::vector<std::string> listed_names() {
    auto list = list_profiles(app_data());
    EXPECT_TRUE(list);
    std::vector<std::string> out;
    if (list)
      for (const auto& p : *list) out.push_back(p.name);
    return out;
  }
  TempDir dir_;
};

TEST_F(ProfileStoreFolder, EveryOperationCreatesTheFolder) {
  for (int op = 0; op < 3; ++op) {
    // Removing the whole application folder before each operation makes that operation create both
    // levels by itself.
    std::filesystem::remove_all(app());
    const bool done = op == 0   ? list_profiles(app_data()).ok()
                      : op == 1 ? delete_profile(app_data(), "absent").ok()
                                : save_profile(app_data(), named("x")).ok();
    EXPECT_TRUE(done) << op;
    struct stat st = {};
    EXPECT_TRUE(::stat(profiles().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << op;
  }
}

TEST_F(ProfileStoreFolder, WithoutApplicationFolderEveryOperationAnswersOther) {
  // The lookup of the application folder can fail before any operation starts; its message must
  // come through unchanged, under the code for other errors.
  const folders::FolderResult none = Err{std::string("dossier personnel introuvable")};
  const AppError expected = AppError::other("dossier personnel introuvable");
  EXPECT_EQ(list_profiles(none).error(), expected);
  EXPECT_EQ(save_profile(none, named("x")).error(), expected);
  EXPECT_EQ(delete_profile(none, "x").error(), expected);
}

TEST_F(ProfileStoreFolder, SaveWritesThePrettyFormAndReplacesSameFileName) {
  auto first = named("a:b");
  first.config.normalize = true;
  ASSERT_TRUE(save_profile(app_data(), first));
  EXPECT_EQ(read_file(profiles() + "/a_b.json"), config::profile_to_pretty_json(first));
  // "a:b" and "a?b" both map to "a_b.json", so the second save replaces the first profile although
  // their names differ.
  ASSERT_TRUE(save_profile(app_data(), named("a?b", 7)));
  EXPECT_EQ(names_in(profiles()), std::set<std::string>{"a_b.json"});
  EXPECT_EQ(read_file(profiles() + "/a_b.json"), config::profile_to_pretty_json(named("a?b", 7)));
}

// fail_step receives the current step and nothing else, so the step that must fail is passed
// through this global.
WriteStep g_failing_step;
// Zero lets the step go ahead; another value is the errno it fails with. EIO is 5 on Linux, hence
// the "(os error 5)" expected below.
int fail_step(WriteStep s) { return s == g_failing_step ? EIO : 0; }

TEST_F(ProfileStoreFolder, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(save_profile(app_data(), named("p")));
  const std::string before = read_file(profiles() + "/p.json");
  for (WriteStep step : {WriteStep::Create, WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
    g_failing_step = step;
    set_write_step_hook(fail_step);
    auto r = save_profile(app_data(), named("p", 9));
    // The hook is removed before the first assertion that can leave the test; otherwise later
    // tests would save through it.
    set_write_step_hook(nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), ErrorCode::io);
    EXPECT_TRUE(r.error().text().ends_with("(os error 5)")) << r.error().text();
    EXPECT_EQ(read_file(profiles() + "/p.json"), before);
    // The temporary file must be gone too, whichever step failed.
    EXPECT_EQ(names_in(profiles()), std::set<std::string>{"p.json"});
  }
}

TEST_F(ProfileStoreFolder, NamesThatLookLikePathsStayInsideTheFolder) {
  std::filesystem::create_directories(profiles());
  write_file(app() + "/x.json", "outside");  // where "../x" would land
  // The third name is a single NUL byte, which needs the explicit length.
  const std::string names[] = {"../x", "/", std::string("\0", 1), ".", "..", "...", "../../etc/x"};
  for (const auto& name : names) {
    ASSERT_TRUE(save_profile(app_data(), named(name))) << name;
    // Deleting must find the file that saving made from the same name; if the two mapped it
    // differently, the folder would not be empty at the end.
    ASSERT_TRUE(delete_profile(app_data(), name)) << name;
  }
  EXPECT_EQ(names_in(app()), (std::set<std::string>{"profils", "x.json"}));
  EXPECT_EQ(read_file(app() + "/x.json"), "outside");
  EXPECT_EQ(names_in(profiles()), std::set<std::string>{});
}

TEST_F(ProfileStoreFolder, LongNamesSave) {
  // Uncut, these names take 600, 400 and 1000 bytes, too long for a Linux file name. Their
  // shortened forms still differ, so three profiles are listed.
  const std::string names[] = {repeat("é", 300), repeat("\xf0\xa0\x80\x80", 100), repeat("x", 1000)};
  for (const auto& name : names) ASSERT_TRUE(save_profile(app_data(), named(name))) << name.size();
  EXPECT_EQ(listed_names().size(), 3u);
}

TEST_F(ProfileStoreFolder, ListingTakesOnlyReadableProfileFilesEndingInJson) {
  ASSERT_TRUE(save_profile(app_data(), named("kept")));
  const std::string p = profiles() + "/";
  const std::string valid = config::profile_to_pretty_json(named("inside name"));
  write_file(p + "two.ext.json", valid);  // listed, under the name inside it
  // The suffix is matched with its letter case, and ".json" with nothing before it does not count.
  // The files after those have the right suffix but fail on content or type: a byte order mark,
  // bytes that are not UTF-8, broken JSON, a missing config, or not being a regular file. They are
  // skipped without making the listing fail.
  write_file(p + "upper.JSON", valid);
  write_file(p + "noext", valid);
  write_file(p + ".json", valid);
  write_file(p + ".kept.json.12-3.tmp", valid);
  write_file(p + "bom.json", "\xef\xbb\xbf" + valid);
  write_file(p + "latin1.json", "{\"name\":\"\xe9\",\"config\":{}}");
  write_file(p + "broken.json", "{\"name\":");
  write_file(p + "noconfig.json", "{\"name\":\"n\"}");
  std::filesystem::create_directory(p + "folder.json");
  // Opening a FIFO to read normally waits for a writer, so a listing that opened it that way would
  // hang here.
  ASSERT_EQ(::mkfifo((p + "fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"inside name", "kept"}));
}

TEST_F(ProfileStoreFolder, DeleteRemovesTheMappedFileWhateverItHolds) {
  std::filesystem::create_directories(profiles());
  write_file(profiles() + "/a_b.json", "not even a profile");
  write_file(profiles() + "/other.json", "x");
  EXPECT_TRUE(delete_profile(app_data(), "a/b"));
  // Deleting a profile that has no file counts as success.
  EXPECT_TRUE(delete_profile(app_data(), "never saved"));
  EXPECT_EQ(names_in(profiles()), std::set<std::string>{"other.json"});
}

TEST(ProfileSortTest, ByFoldedNameBytewiseAndStable) {
  std::vector<config::Profile> profiles = {
      named("b"),  named("Ébène"), named("a", 1), named("B"),    named("zed"),
      named("éa"), named("ab"),    named("a", 2), named("οδοσ"), named("ΟΔΟΣ"),
  };
  sort_profiles_by_name(profiles);
  std::vector<std::pair<std::string, std::uint32_t>> got;
  for (const auto& p : profiles) got.emplace_back(p.name, p.version);
  // Names are compared by the UTF-8 bytes of their folded form, not by a language's alphabet: "é"
  // starts with byte C3, so "éa" comes after "zed". "b" and "B" fold alike and keep their input
  // order, as do the two "a" told apart by version.
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"a", 1},
      {"a", 2},
      {"ab", 1},
      {"b", 1},
      {"B", 1},
      {"zed", 1},
      {"éa", 1},
      {"Ébène", 1},
      // Every sigma folds to σ: the two names fold alike and keep their order.
      {"οδοσ", 1},
      {"ΟΔΟΣ", 1},
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace velisk
