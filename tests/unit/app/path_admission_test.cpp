/*
 * Checks the gate between the paths a user chose and the files the program opens. A path is first
 * turned into an absolute, lexically normal key; allowing it puts that key in one of three sets
 * (read, write, folders), and checking looks up the key of the path asked for and hands it back.
 * The last tests cover the borders: file URLs coming in, and paths going out as text.
 */
#include "app/path_admission.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"

namespace velisk {
namespace {

using namespace std::string_literals;

AppState make_state() { return AppState(Seed{}); }

TEST(AllowListKey, IsAbsoluteAndLexicallyNormalWithCaseKept) {
  struct Case {
    // These are std::string and not C strings because one case holds a NUL byte, which would end a
    // C string early.
    std::string path;
    std::string key;
  };
  // A ".." at the root stays at the root, and a relative path starts from the folder passed to the
  // function: from "/home/u", "../Export.csv" gives "/home/Export.csv", while "../../../../x"
  // climbs past the root and gives "/x".
  const Case cases[] = {
      {"/data/Export.csv", "/data/Export.csv"},
      {"/data/./Export.csv", "/data/Export.csv"},
      {"//data///Export.csv", "/data/Export.csv"},
      {"/data/x/../Export.csv", "/data/Export.csv"},
      {"/data/Export.csv/", "/data/Export.csv"},
      {"/data/Export.csv/.", "/data/Export.csv"},
      {"/../../etc", "/etc"},
      {"/", "/"},
      {"/..", "/"},
      {"/DATA/EXPORT.CSV", "/DATA/EXPORT.CSV"},  // another file on Linux
      {"Export.csv", "/home/u/Export.csv"},
      {"./a/../Export.csv", "/home/u/Export.csv"},
      {"../Export.csv", "/home/Export.csv"},
      {"../../../../x", "/x"},
      {"/caf\xC3\xA9/\xFF\xFE", "/caf\xC3\xA9/\xFF\xFE"},  // bytes are kept, never replaced
      {"", ""},
      {"/a\0/../b"s, "/a\0/../b"s},  // a NUL byte: the path is its own key
  };
  for (const auto& c : cases) EXPECT_EQ(allow_list_key(c.path, "/home/u"), c.key) << c.path;
}

TEST(AllowListKey, ResolvesRelativePathsAgainstTheCurrentFolderAtTheTime) {
  const std::string before = allow_list_key("x.csv");
  ASSERT_EQ(before.front(), '/');
  ASSERT_EQ(before.substr(before.size() - 6), "/x.csv");
  // Making a key from a key changes nothing, so a key can be passed back in without harm.
  EXPECT_EQ(allow_list_key("x.csv"), allow_list_key(before));
}

TEST(PathAdmission, EachSetAdmitsOnlyWhatWasChosenForIt) {
  auto state = make_state();
  // With nothing chosen yet, all three sets refuse.
  EXPECT_EQ(check_read_allowed(state, "/d/a.csv").error().code(), ErrorCode::pathNotAllowed);
  EXPECT_EQ(check_write_allowed(state, "/d/a.csv").error().code(), ErrorCode::pathNotAllowed);
  EXPECT_EQ(check_folder_allowed(state, "/d").error().code(), ErrorCode::pathNotAllowed);
  ASSERT_TRUE(allow_read_path(state, "/d/a.csv"));
  ASSERT_TRUE(allow_path(state, PathSet::Write, "/d/out.csv"));
  ASSERT_TRUE(allow_path(state, PathSet::Folders, "/d/out"));

  struct Case {
    const char* path;
    bool read, write, folder;
  };
  // Admitting a folder covers that folder alone: "/d/out" passes, but "/d/out/file.csv" and
  // "/d/out/sub" do not. Other spellings of an admitted path pass when they reduce to the same
  // key; another letter case does not.
  const Case cases[] = {
      {"/d/a.csv", true, false, false},         {"/d/./x/../a.csv", true, false, false},
      {"/D/A.CSV", false, false, false},        {"/d/out.csv", false, true, false},
      {"/d/out", false, false, true},           {"/d/out/", false, false, true},
      {"/d/out/file.csv", false, false, false}, {"/d/out/sub", false, false, false},
  };
  for (const auto& c : cases) {
    auto r = check_read_allowed(state, c.path);
    auto w = check_write_allowed(state, c.path);
    auto f = check_folder_allowed(state, c.path);
    EXPECT_EQ(r.ok(), c.read) << c.path;
    EXPECT_EQ(w.ok(), c.write) << c.path;
    EXPECT_EQ(f.ok(), c.folder) << c.path;
    // The error exists only on a refusal, so it is read inside this test.
    if (!r) {
      EXPECT_EQ(r.error().code(), ErrorCode::pathNotAllowed);
    }
  }
  // The key is what the caller opens.
  EXPECT_EQ(*check_read_allowed(state, "/d/./x/../a.csv"), "/d/a.csv");
}

TEST(PathAdmission, APathWithANulByteIsNeverAdmitted) {
  auto state = make_state();
  // The s suffix keeps the NUL and the text after it; a plain literal would stop at "/d/a.csv" and
  // test an ordinary path.
  const std::string path = "/d/a.csv\0.txt"s;
  // The call reports success, yet neither the whole path nor its part before the NUL is admitted
  // afterwards.
  ASSERT_TRUE(allow_read_path(state, path));
  EXPECT_FALSE(check_read_allowed(state, path));
  EXPECT_FALSE(check_read_allowed(state, "/d/a.csv"));
}

TEST(PathAdmission, AdmittingTwiceKeepsOneKey) {
  auto state = make_state();
  ASSERT_TRUE(allow_read_path(state, "/d/a.csv"));
  ASSERT_TRUE(allow_read_path(state, "/d//a.csv"));
  EXPECT_EQ((*state.paths.lock())->read.size(), 1u);
}

TEST(FileUrlToPath, DecodesLocalFileUrlsOnly) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  };
  // The host must be empty or localhost, the scheme matches in any letter case, and the query and
  // fragment are cut off. Escapes may produce bytes that are not UTF-8, as "%FF" does, but an
  // encoded NUL, a cut escape such as "%2" or a non-hex one such as "%zz" rejects the whole URL.
  const Case cases[] = {
      {"file:///home/u/a%20b.csv", "/home/u/a b.csv"},
      {"FILE:///x", "/x"},
      {"file://localhost/x/y", "/x/y"},
      {"file:///caf%C3%A9", "/caf\xC3\xA9"},
      {"file:///bad%FF", "/bad\xFF"},
      {"file:///a?q=1#f", "/a"},
      {"file://server/share/x", std::nullopt},
      {"http://localhost/x", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_url_to_path(c.url), c.path) << c.url;
}

TEST(PathText, OnlyUtf8PathsReachThePage) {
  EXPECT_EQ(path_text("/caf\xC3\xA9.csv"), "/caf\xC3\xA9.csv");
  // A lone E9 byte is "é" in Latin-1 but not valid UTF-8, so there is no text for it.
  EXPECT_EQ(path_text("/caf\xE9.csv"), std::nullopt);
}

}  // namespace
}  // namespace velisk
