/*
 * Exercises the cleanup of temporary files left by interrupted writes, along with the folder
 * lookup it depends on. The journal is a text file with one path per line: adding and removing
 * rewrite it, and recovery at start-up deletes the stale files it lists and keeps the entries of
 * young ones. A separate sweep finds stale files by name in given folders without needing a
 * journal. Start-up combines both and records the journal path once for the whole process, so the
 * test of that state depends on no earlier code having set it. The folder tests change environment
 * variables and restore them through a guard.
 */
#include "app/temp_journal.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "app/folders.h"
#include "temp_dir.h"

namespace velisk {
namespace {

using testing::TempDir;
using testing::exists_no_follow;
using testing::names_in;
using testing::read_file;
using testing::set_age;
using testing::write_file;
using Entries = std::vector<std::string>;

TEST(TempJournalTest, ReadsEntriesWithLfOrCrlfAndSkipsBlankLines) {
  TempDir dir;
  const std::string journal = dir / "temporaires.txt";
  // A line is blank even if it holds only Unicode spaces such as U+00A0 or U+3000, yet spaces
  // around a path are kept because they can belong to a file name. One invalid byte discards the
  // entire file, including the good "/a" before it.
  const std::pair<std::string, Entries> cases[] = {
      {"", {}},
      {"/a\n/b\n", {"/a", "/b"}},
      {"/a\r\n/b", {"/a", "/b"}},
      {"\n  \n\t\r\n\u00a0\u3000\n/a\n", {"/a"}},
      {" /a b \n", {" /a b "}},
      {"/é\n\n", {"/é"}},
      {"/a\n\xff\xfe\n", {}},  // not UTF-8: counts as empty
  };
  for (const auto& [text, entries] : cases) {
    write_file(journal, text);
    EXPECT_EQ(read_temp_journal(journal), entries) << text;
  }
  EXPECT_EQ(read_temp_journal(dir / "absent.txt"), Entries{});
  EXPECT_EQ(read_temp_journal(dir.path()), Entries{});  // a folder
}

TEST(TempJournalTest, UpdatesRewriteTheWholeFileWithLf) {
  TempDir dir;
  const std::string journal = dir / "app/sub/temporaires.txt";  // folders made on demand
  journal_add_entry(journal, "/t/one");
  EXPECT_EQ(read_file(journal), "/t/one\n");

  // Entries written with CRLF are read without the carriage return, then all come back with LF
  // once anything is added.
  write_file(journal, "/t/a\r\n/t/b\r\n");
  journal_add_entry(journal, "/t/c");
  EXPECT_EQ(read_file(journal), "/t/a\n/t/b\n/t/c\n");

  // A lone 0xC3 starts a two-byte UTF-8 character that never ends, so the old content counts as
  // empty and "/t/a" is gone after the next add.
  write_file(journal, "/t/a\n\xc3\n");
  journal_add_entry(journal, "/t/new");
  EXPECT_EQ(read_file(journal), "/t/new\n");

  // Removal drops every line equal to the path, not just the first, so a duplicate can't keep a
  // dead entry alive.
  write_file(journal, "/t/x\n/t/y\n/t/x\n");
  journal_remove_entry(journal, "/t/x");
  EXPECT_EQ(read_file(journal), "/t/y\n");
  journal_remove_entry(journal, "/t/y");
  EXPECT_TRUE(exists_no_follow(journal));
  EXPECT_EQ(read_file(journal), "");
}

// What a start finds in the journal, and what stays of it.
struct Leftover {
  const char* name;
  enum Kind { file, folder, link, missing } kind;
  long age;  // seconds; negative: in the future
  // Read by the recovery test only; the sweep has no journal to keep entries in.
  bool stays_in_journal;
  bool still_there;
};

TEST(TempJournalTest, RecoveryRemovesStaleTemporaryFilesAndKeepsYoungOnes) {
  // The limit is 600 seconds, inclusive: 599 stays and 600 goes. A date in the future counts as
  // young. Links, folders and ordinary names lose their entry but stay on disk, so an entry that
  // recovery can't act on doesn't linger.
  const Leftover cases[] = {
      {".fresh.csv.1-1.tmp", Leftover::file, 0, true, true},
      {".young.csv.1-2.tmp", Leftover::file, 599, true, true},
      {".stale.csv.1-3.tmp", Leftover::file, 600, false, false},
      {".older.csv.1-4.tmp", Leftover::file, 86400, false, false},
      {".future.csv.1-5.tmp", Leftover::file, -3600, true, true},
      {".link.csv.1-6.tmp", Leftover::link, 1000, false, true},
      {".folder.csv.1-7.tmp", Leftover::folder, 1000, false, true},
      {".gone.csv.1-8.tmp", Leftover::missing, 0, false, false},
      {"notes.txt", Leftover::file, 1000, false, true},  // not a temporary name: never touched
  };
  TempDir dir;
  const std::string journal = dir / "app/temporaires.txt";
  // Has a valid temporary name and is old enough to be removed, but isn't listed. Only following
  // the link would destroy it, which the last check would show.
  const std::string pointed = dir / ".pointed.csv.9-9.tmp";
  write_file(pointed, "link target");
  set_age(pointed, 1000);
  std::string text;
  Entries expected;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    if (c.kind == Leftover::file) write_file(path, "x");
    if (c.kind == Leftover::folder) std::filesystem::create_directory(path);
    if (c.kind == Leftover::link) {
      ASSERT_EQ(::symlink(pointed.c_str(), path.c_str()), 0);
    }
    // A link is dated itself, not its destination. The 599 second file has to be examined within a
    // second of this call to count as young.
    if (c.kind != Leftover::missing) set_age(path, c.age);
    // Written with CRLF so that the LF check below proves the journal was rewritten.
    text += path + "\r\n";
    if (c.stays_in_journal) expected.push_back(path);
  }
  text += dir.path() + "/\n";  // no final component
  std::filesystem::create_directory(dir / "app");
  write_file(journal, text);

  recover_temp_journal(journal);

  // Order matters here as well: the surviving entries keep the sequence they had in the file.
  EXPECT_EQ(read_temp_journal(journal), expected);
  std::string lf;
  for (const auto& e : expected) lf += e + "\n";
  EXPECT_EQ(read_file(journal), lf);
  for (const auto& c : cases) EXPECT_EQ(exists_no_follow(dir / c.name), c.still_there) << c.name;
  EXPECT_EQ(read_file(pointed), "link target");
}

TEST(TempJournalTest, RecoveryCreatesTheFolderAndAnEmptyJournal) {
  TempDir dir;
  const std::string journal = dir / "config/fr.veilmaskwright/temporaires.txt";
  // Missing parents and a missing journal are the normal first start, not an error.
  recover_temp_journal(journal);
  EXPECT_TRUE(exists_no_follow(journal));
  EXPECT_EQ(read_file(journal), "");
}

TEST(TempJournalTest, WhatIsNoRegularFileAtTheJournalsPathIsNeitherReadNorWritten) {
  enum Made { link_to_document, dangling_link, folder };
  const std::pair<const char*, Made> cases[] = {{"link to a document", link_to_document},
                                                {"dangling link", dangling_link},
                                                {"folder", folder}};
  for (const auto& [name, made] : cases) {
    TempDir dir;
    const std::string journal = dir / "temporaires.txt";
    // The document reads as a journal that lists a stale temporary file: read
    // through the link, the recovery would remove it.
    const std::string stale = dir / ".export.csv.1-1.tmp";
    write_file(stale, "x");
    set_age(stale, 1000);
    const std::string document = dir / "notes.txt";
    if (made == link_to_document) write_file(document, stale + "\n");
    if (made == folder) {
      std::filesystem::create_directory(journal);
    } else {
      // The same call makes both kinds of link: the document was written only in the first case,
      // so in the second the link leads nowhere.
      ASSERT_EQ(::symlink(document.c_str(), journal.c_str()), 0);
    }

    EXPECT_EQ(read_temp_journal(journal), Entries{}) << name;
    // Recovery, adding and removing all go through the same refusal, and they run in a row so that
    // a write by one of them would show in the checks below.
    recover_temp_journal(journal);
    journal_add_entry(journal, "/t/one");
    journal_remove_entry(journal, "/t/one");

    EXPECT_TRUE(exists_no_follow(stale)) << name;
    if (made == folder) {
      EXPECT_TRUE(std::filesystem::is_directory(journal)) << name;
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(journal)) << name;
    }
    // For the dangling link this must be false: a write through it would have created the
    // document.
    EXPECT_EQ(exists_no_follow(document), made == link_to_document) << name;
    if (made == link_to_document) {
      EXPECT_EQ(read_file(document), stale + "\n") << name;
    }
    // Nothing of the journal's writes is left beside it.
    EXPECT_EQ(names_in(dir.path()).size(), made == link_to_document ? 3u : 2u) << name;
  }
}

TEST(TempJournalTest, TheJournalIsReplacedNotWrittenInPlace) {
  TempDir dir;
  const std::string journal = dir / "temporaires.txt";
  const std::string other_name = dir / "notes.txt";
  write_file(journal, "/t/a\n");
  // A hard link gives the same file a second name. If the journal were written in place, the new
  // entry would show up under both names; replacing it leaves the second name on the old file.
  ASSERT_EQ(::link(journal.c_str(), other_name.c_str()), 0);
  ::chmod(journal.c_str(), 0640);
  journal_add_entry(journal, "/t/b");
  EXPECT_EQ(read_file(journal), "/t/a\n/t/b\n");
  EXPECT_EQ(read_file(other_name), "/t/a\n");
  EXPECT_EQ(testing::mode_of(journal), 0640u);  // its bits are kept
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"notes.txt", "temporaires.txt"}));

  const std::string fresh = dir / "new/temporaires.txt";
  journal_add_entry(fresh, "/t/c");
  EXPECT_EQ(testing::mode_of(fresh), 0600u);  // a new one is private
}

TEST(TempJournalTest, SweepRemovesStaleTemporaryFilesOfTheGivenFoldersOnly) {
  // Same age limit as for recovery. "profil.json.12-8.tmp" is old enough but lacks the leading
  // dot, so it isn't taken for a temporary file.
  const Leftover cases[] = {
      {".profil.json.12-3.tmp", Leftover::file, 600, false, false},
      {".young.json.12-4.tmp", Leftover::file, 599, false, true},
      {".future.json.12-5.tmp", Leftover::file, -60, false, true},
      {".folder.json.12-6.tmp", Leftover::folder, 1000, false, true},
      {".link.json.12-7.tmp", Leftover::link, 1000, false, true},
      {"profil.json", Leftover::file, 1000, false, true},
      {"profil.json.12-8.tmp", Leftover::file, 1000, false, true},
  };
  TempDir dir;
  const std::string app = dir / "app";
  const std::string profiles = app + "/profils";
  std::filesystem::create_directories(profiles + "/sub");
  // Stale and well named, but its folder isn't in the list passed to the sweep, so it shows that
  // subfolders are not entered.
  const std::string nested = profiles + "/sub/.deep.json.1-1.tmp";
  write_file(nested, "x");
  set_age(nested, 1000);
  // Sits directly in a listed folder and must go, which proves that the first folder is swept as
  // well as the second.
  const std::string app_level = app + "/.journal.txt.1-2.tmp";
  write_file(app_level, "x");
  set_age(app_level, 1000);
  for (const auto& c : cases) {
    const std::string path = profiles + "/" + c.name;
    if (c.kind == Leftover::file) write_file(path, "x");
    if (c.kind == Leftover::folder) std::filesystem::create_directory(path);
    if (c.kind == Leftover::link) {
      ASSERT_EQ(::symlink(nested.c_str(), path.c_str()), 0);
    }
    set_age(path, c.age);
  }

  // The absent folder is passed over without an error and, as checked below, isn't created.
  sweep_stale_temp_files({app, profiles, dir / "absent"});

  for (const auto& c : cases) EXPECT_EQ(exists_no_follow(profiles + "/" + c.name), c.still_there) << c.name;
  EXPECT_TRUE(exists_no_follow(nested));
  EXPECT_FALSE(exists_no_follow(app_level));
  EXPECT_FALSE(exists_no_follow(dir / "absent"));
}

TEST(TempJournalTest, StartUpSettlesTheAppFolderAndRecordsTheJournalOnce) {
  // Without an app folder nothing is recorded. This has to run first, since a recorded path can't
  // be cleared again.
  settle_temp_files(Err{std::string("pas de dossier")});
  EXPECT_EQ(journal_path(), std::nullopt);

  TempDir dir;
  const std::string app = dir / "fr.veilmaskwright";
  std::filesystem::create_directories(app + "/profils");
  const std::string stale = app + "/profils/.p.json.3-4.tmp";
  write_file(stale, "x");
  set_age(stale, 700);
  // One call creates the empty journal, sweeps the stale file out of "profils" although no journal
  // listed it, and records the path.
  settle_temp_files(app);
  EXPECT_EQ(read_file(app + "/temporaires.txt"), "");
  EXPECT_FALSE(exists_no_follow(stale));
  EXPECT_EQ(journal_path(), app + "/temporaires.txt");

  // The first path stays for the life of the process; a later one is ignored.
  set_journal_path("/elsewhere/temporaires.txt");
  EXPECT_EQ(journal_path(), app + "/temporaires.txt");
}

// ---- the program's folders ----

class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    // Copied into a string because the pointer from getenv may stop being valid once the variable
    // is changed.
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    // A variable that was unset must be unset again, since an empty value is not the same to other
    // code that reads it.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  void set(const char* value) {
    if (value)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FoldersTest, XdgFoldersWithTheBundleIdentifierAndRelativeValuesIgnored) {
  EnvGuard home("HOME"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME");
  home.set("/home/u");
  struct Case {
    const char* xdg;
    const char* app;
    const char* local;
  };
  // A trailing slash doesn't produce a double one. Unset, empty and relative values all lead to
  // the defaults under HOME, where the two folders differ; with "/x" in both variables they
  // coincide.
  const Case cases[] = {
      {"/x", "/x/fr.veilmaskwright", "/x/fr.veilmaskwright"},
      {"/x/", "/x/fr.veilmaskwright", "/x/fr.veilmaskwright"},
      {nullptr, "/home/u/.config/fr.veilmaskwright", "/home/u/.local/share/fr.veilmaskwright"},
      {"", "/home/u/.config/fr.veilmaskwright", "/home/u/.local/share/fr.veilmaskwright"},
      {"rel/dir", "/home/u/.config/fr.veilmaskwright", "/home/u/.local/share/fr.veilmaskwright"},
  };
  for (const auto& c : cases) {
    config.set(c.xdg);
    data.set(c.xdg);
    EXPECT_EQ(*folders::app_data_dir(), c.app) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(*folders::local_data_dir(), c.local) << (c.xdg ? c.xdg : "(unset)");
  }
  // A relative HOME falls back to the password database.
  config.set(nullptr);
  home.set("relative");
  auto from_passwd = folders::app_data_dir();
  // The account running the tests may have no entry in the password database, so a failed lookup
  // is accepted, but a folder that is found must be absolute.
  if (from_passwd) {
    EXPECT_TRUE(from_passwd->starts_with("/")) << *from_passwd;
  }
}

TEST(FoldersTest, CreateDirAllMakesMissingParentsOwnerOnly) {
  TempDir dir;
  const std::string deep = dir / "a/b/c";
  ASSERT_TRUE(folders::create_dir_all(deep));
  ASSERT_TRUE(folders::create_dir_all(deep));  // existing: no error
  // Checks a parent rather than the last folder, because intermediate folders must be private too.
  // With a umask of 022 the result is 0700.
  EXPECT_EQ(testing::mode_of(dir / "a"), 0700u & ~testing::current_umask());
  write_file(dir / "file", "x");
  auto r = folders::create_dir_all(dir / "file/sub");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().os_code, ENOTDIR);
  // An existing folder is fine, as the second call above shows, but an existing regular file at
  // the final path is a failure.
  EXPECT_FALSE(folders::create_dir_all(dir / "file"));
}

}  // namespace
}  // namespace velisk
