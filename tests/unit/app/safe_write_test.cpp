/*
 * Drives write_file_safely and the pieces beneath it against real files, checking that a target
 * ends up with its old bytes or its new ones and that no temporary file stays behind. The normal
 * path runs from a journal entry through a temporary file in the target's own folder to a rename,
 * and then the entry is removed. A process-wide hook, called just before each step, lets the tests
 * record, observe, fail or kill a write at a chosen point. Hooks are plain functions, so their
 * inputs and findings live in namespace-level variables that each test sets before installing
 * them.
 */
#include "app/safe_write.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "app/temp_journal.h"
#include "temp_dir.h"

namespace velisk {
namespace {

using testing::TempDir;
using testing::exists_no_follow;
using testing::names_in;
using testing::read_file;
using testing::write_file;

std::string pid_text() { return std::to_string(::getpid()); }

// The counter value inside a temporary name made by this process.
std::uint64_t counter_of(const std::string& temp) {
  const auto dash = temp.rfind('-');
  // The count drops the dash and the four characters of ".tmp". For ".x.12-7.tmp" the size is 11
  // and the dash sits at 5, so one character is taken from index 6, giving 7. A name without that
  // ending would yield a wrong slice.
  return std::stoull(temp.substr(dash + 1, temp.size() - dash - 5));
}

// Removes the hook even when an assertion ends the test early.
struct HookGuard {
  // The hook is shared by the whole process, so one left installed would also act on the writes of
  // later tests. Guards don't nest: the destructor resets to null rather than to the previous
  // hook.
  explicit HookGuard(WriteStepHook hook) { set_write_step_hook(hook); }
  ~HookGuard() { set_write_step_hook(nullptr); }
};

TEST(SafeWriteTest, TemporaryNameSitsBesideTheTargetWithPidAndCounter) {
  struct Case {
    std::string target;
    std::string prefix;  // before pid-counter.tmp
  };
  // A bare name gets "./" in front, so the temporary path has a folder part in every case. Spaces
  // and non-ASCII letters pass through unchanged.
  const Case cases[] = {
      {"/data/export.csv", "/data/.export.csv."},
      {"export.csv", "./.export.csv."},
      {"/x", "/.x."},
      {"rel/dir/a b.é", "rel/dir/.a b.é."},
  };
  for (const auto& c : cases) {
    auto first = temp_path_for(c.target);
    auto second = temp_path_for(c.target);
    ASSERT_TRUE(first && second) << c.target;
    const std::string start = c.prefix + pid_text() + "-";
    EXPECT_TRUE(first->starts_with(start) && first->ends_with(".tmp")) << *first;
    // Two calls for the same target must differ, or two writes in one process would meet on one
    // temporary file. The exact step of 1 also relies on nothing else taking a name between the
    // calls.
    EXPECT_EQ(counter_of(*second), counter_of(*first) + 1);
    EXPECT_EQ(*first, start + std::to_string(counter_of(*first)) + ".tmp");
  }
}

TEST(SafeWriteTest, TargetWithoutFileNameIsRefused) {
  // A trailing slash, "." and ".." all leave no final component to build a name from, even where
  // the folder itself could exist.
  for (const char* target : {"", "/", "/data/", "/data/.", "/data/..", "..", "."}) {
    auto r = temp_path_for(target);
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput);
    EXPECT_EQ(r.error().message, kMissingFileNameText);
  }
}

TEST(SafeWriteTest, LongTargetNamesKeepTheirTemporaryNameWithinTheLimit) {
  TempDir dir;
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "é";
  // Each name is exactly 255 bytes: 100 accents take 200 bytes, so 200 + 50 + 5 and 1 + 200 + 54.
  // The leading 'c' shifts the two-byte letters by one byte, so a cut at the same byte offset
  // falls between letters in one name and inside a letter in the other.
  const std::string names[] = {std::string(255, 'a'), accents + std::string(50, 'b') + ".json",
                               std::string(1, 'c') + accents + std::string(54, 'd')};
  for (const auto& name : names) {
    ASSERT_EQ(name.size(), kMaxFileNameBytes);
    const std::string target = dir / name;
    auto temp = temp_path_for(target);
    ASSERT_TRUE(temp);
    const std::string temp_name = temp->substr(temp->rfind('/') + 1);
    EXPECT_LE(temp_name.size(), kMaxFileNameBytes);
    // A shortened name must still match the pattern, since recovery and the sweep leave alone
    // whatever doesn't.
    EXPECT_TRUE(is_temp_file_name(temp_name)) << temp_name;
    // Writing for real shows that the file system accepts the shortened name as well as the full
    // target name.
    ASSERT_TRUE(write_atomic(*temp, target, "long"));
    EXPECT_EQ(read_file(target), "long");
  }
  EXPECT_EQ(names_in(dir.path()).size(), 3u);
}

TEST(SafeWriteTest, TemporaryNamePattern) {
  // The pattern needs a leading dot, a non-empty middle, then digits, a dash, digits and a
  // lowercase ".tmp" at the very end. In ".a.csv.1-2-3.tmp" the part after the last dot before
  // ".tmp" is "1-2-3", which is not two numbers.
  const std::pair<const char*, bool> cases[] = {
      {".export.csv.4242-7.tmp", true},
      {".a.b.c.12-34.tmp", true},
      {".x.0-0.tmp", true},
      {"export.csv.1-2.tmp", false},
      {".tmp", false},
      {"..1-2.tmp", false},
      {".a.csv.-2.tmp", false},
      {".a.csv.1-.tmp", false},
      {".a.csv.1-2-3.tmp", false},
      {".a.csv.1a-2.tmp", false},
      {".a.csv.12.tmp", false},
      {".a.csv.1-2.TMP", false},
      {".a.csv.1-2.tmp.x", false},
      {"..tmp", false},
      {"", false},
  };
  for (const auto& [name, matches] : cases) EXPECT_EQ(is_temp_file_name(name), matches) << name;
}

TEST(SafeWriteTest, NewFileGetsTheDefaultModeAndReplacedFileKeepsItsMode) {
  TempDir dir;
  const std::string fresh = dir / "new.txt";
  ASSERT_TRUE(write_file_safely(std::nullopt, fresh, "one"));
  EXPECT_EQ(read_file(fresh), "one");
  // With a umask of 022 this is 0644, the mode an ordinary newly created file would get, not the
  // 0600 the temporary file carries while it is being written.
  EXPECT_EQ(testing::mode_of(fresh), 0666 & ~testing::current_umask());

  // 0444 works because a rename needs write permission on the folder, not on the file it replaces.
  // It has to come last: write_file opens the file in place, which an ordinary user could not do
  // on a read-only file in a further round.
  for (mode_t mode : {0640u, 0604u, 0444u}) {
    const std::string kept = dir / "kept.txt";
    write_file(kept, "old");
    ::chmod(kept.c_str(), mode);
    ASSERT_TRUE(write_file_safely(std::nullopt, kept, "newer content"));
    EXPECT_EQ(read_file(kept), "newer content");
    EXPECT_EQ(testing::mode_of(kept), mode);
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"new.txt", "kept.txt"}));
}

TEST(SafeWriteTest, MissingFolderIsNotFoundAndNothingIsCreated) {
  TempDir dir;
  // Neither the target's folder nor a file may appear. This differs from the journal's folder,
  // which is created on demand.
  auto r = write_file_safely(dir / "app/temporaires.txt", dir / "absent/out.txt", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, IoError::Kind::NotFound);
  EXPECT_FALSE(exists_no_follow(dir / "absent"));
  EXPECT_EQ(read_temp_journal(dir / "app/temporaires.txt"), std::vector<std::string>{});
}

TEST(SafeWriteTest, ExistingTemporaryNameFailsTheCreationAndIsRemoved) {
  TempDir dir;
  const std::string target = dir / "t.txt";
  const std::string elsewhere = dir / "elsewhere.txt";
  write_file(target, "old");
  write_file(elsewhere, "keep me");
  // The second round plants a link at the temporary path. Creation must fail on the link itself,
  // because following it would put the new bytes into elsewhere.txt.
  for (bool as_link : {false, true}) {
    auto temp = temp_path_for(target);
    ASSERT_TRUE(temp);
    if (as_link)
      ASSERT_EQ(::symlink(elsewhere.c_str(), temp->c_str()), 0);
    else
      write_file(*temp, "left over");
    auto r = write_atomic(*temp, target, "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_code, EEXIST);
    // After the failure the name is cleared whatever it was. For the link this removes the link
    // alone, so elsewhere.txt keeps its content.
    EXPECT_FALSE(exists_no_follow(*temp));
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(read_file(elsewhere), "keep me");
  }
}

TEST(SafeWriteTest, ReplacesALinkInsteadOfWritingThroughIt) {
  TempDir dir;
  const std::string pointed = dir / "pointed.txt";
  const std::string link = dir / "link.txt";
  write_file(pointed, "untouched");
  ASSERT_EQ(::symlink(pointed.c_str(), link.c_str()), 0);
  ASSERT_TRUE(write_file_safely(std::nullopt, link, "own file"));
  EXPECT_EQ(read_file(pointed), "untouched");
  EXPECT_EQ(read_file(link), "own file");
  // mode_of doesn't follow links, so this reads the new regular file. A link still in place would
  // report 0777 on Linux.
  EXPECT_EQ(testing::mode_of(link), 0666 & ~testing::current_umask());
}

// ---- targets that are not regular files ----

std::vector<WriteStep> g_steps_run;
// Returning 0 lets the step go ahead, so the recorder changes nothing in the write it watches.
int record_step(WriteStep s) {
  g_steps_run.push_back(s);
  return 0;
}

bool make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit together with its closing zero byte. On Linux sun_path holds 108 bytes, so
  // 107 characters is the longest accepted path.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);  // the socket file stays
  return bound;
}

// Looks at the link itself rather than at what it leads to. The struct starts zeroed, so a path
// that can't be examined gives 0, which equals no file type.
mode_t type_of(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & S_IFMT;
}

// The refusal has to come before the first step. A rename would replace a fifo or a socket with a
// regular file, and merely opening a fifo can block until another process opens its other end.
TEST(SafeWriteTest, TargetThatIsNotARegularFileIsRefusedBeforeAnythingIsWritten) {
  enum Made { fifo, socket, folder };
  struct Case {
    const char* name;
    Made made;
    bool through_link;  // the target is a link to what was made
    const char* text;
  };
  const Case cases[] = {
      {"fifo", fifo, false, "ce n'est pas un fichier ordinaire"},
      {"socket", socket, false, "ce n'est pas un fichier ordinaire"},
      {"folder", folder, false, "c'est un dossier, pas un fichier"},
      {"link to fifo", fifo, true, "ce n'est pas un fichier ordinaire"},
      {"link to socket", socket, true, "ce n'est pas un fichier ordinaire"},
      {"link to folder", folder, true, "c'est un dossier, pas un fichier"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string made = dir / "made";
    bool ok = false;
    switch (c.made) {
      case fifo: ok = ::mkfifo(made.c_str(), 0600) == 0; break;
      case socket: ok = make_socket(made); break;
      case folder: ok = ::mkdir(made.c_str(), 0700) == 0; break;
    }
    ASSERT_TRUE(ok) << c.name;
    const std::string target = c.through_link ? dir / "link" : made;
    if (c.through_link) {
      ASSERT_EQ(::symlink(made.c_str(), target.c_str()), 0) << c.name;
    }
    // Both types are kept because they differ when a link is used: the target is then S_IFLNK
    // while what was made is, say, S_IFIFO. Comparing each afterwards shows that neither the link
    // nor its destination was replaced.
    const mode_t made_type = type_of(made);
    const mode_t target_type = type_of(target);
    const auto names_before = names_in(dir.path());

    g_steps_run.clear();
    // Declared outside the block so that the result outlives the guard, and the hook is gone
    // before the checks below run.
    Status<IoError> r = ok_unit;
    {
      HookGuard hook(record_step);
      r = write_file_safely(dir / "app/temporaires.txt", target, "new content");
    }
    EXPECT_FALSE(r) << c.name;
    if (!r) {
      EXPECT_EQ(r.error().kind, IoError::Kind::Other) << c.name;
      // Zero means that no system error is attached: the refusal is a decision of the writing
      // code, told apart by its own text.
      EXPECT_EQ(r.error().os_code, 0) << c.name;
      EXPECT_EQ(r.error().message, c.text) << c.name;
    }
    EXPECT_TRUE(g_steps_run.empty()) << c.name;  // not even the journal
    EXPECT_EQ(type_of(target), target_type) << c.name;
    EXPECT_EQ(type_of(made), made_type) << c.name;
    // The names before the call did not include "app", so this also shows that the journal's
    // folder was not created.
    EXPECT_EQ(names_in(dir.path()), names_before) << c.name;

    // The lower-level function must refuse by itself, without relying on a check made by
    // write_file_safely. The temporary name given here must not appear either.
    auto direct = write_atomic(dir / ".made.1-1.tmp", target, "new content");
    EXPECT_FALSE(direct) << c.name;
    if (!direct) {
      EXPECT_EQ(direct.error().message, c.text) << c.name;
    }
    EXPECT_EQ(names_in(dir.path()), names_before) << c.name;
  }
}

TEST(SafeWriteTest, ALinkThatLeadsNowhereIsReplacedLikeALinkToAFile) {
  TempDir dir;
  const std::string link = dir / "link.txt";
  ASSERT_EQ(::symlink((dir / "absent.txt").c_str(), link.c_str()), 0);
  ASSERT_TRUE(write_file_safely(std::nullopt, link, "own file"));
  EXPECT_EQ(type_of(link), S_IFREG);
  EXPECT_EQ(read_file(link), "own file");
  // "absent.txt" is missing from the set, so nothing was created at the place the link named.
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"link.txt"});
}

// ---- the journal while a write is in flight ----

std::string g_journal;
// Filled before the write and read by the hook, while the variables after it carry back what the
// hook saw.
std::string g_folder;
std::vector<std::string> g_seen_entries;
std::set<std::string> g_seen_names;
mode_t g_seen_temp_mode = 0;

int observe_before_chmod(WriteStep s) {
  // At this point the temporary file exists and has its bytes, but not yet its final permissions,
  // so its private mode can still be seen.
  if (s != WriteStep::Chmod) return 0;
  g_seen_entries = read_temp_journal(g_journal);
  g_seen_names = names_in(g_folder);
  for (const auto& n : g_seen_names)
    if (is_temp_file_name(n)) g_seen_temp_mode = testing::mode_of(g_folder + "/" + n);
  return 0;
}

TEST(SafeWriteTest, JournalListsTheAbsoluteTemporaryPathOnlyWhileInFlight) {
  TempDir dir;
  g_journal = dir / "app/temporaires.txt";
  g_folder = dir / "out";
  std::filesystem::create_directory(g_folder);
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  // The relative target below only resolves from here. The working directory belongs to the whole
  // process, hence the return to the old one at the end.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  for (const std::string& target : {g_folder + "/a.csv", std::string("out/./b.csv")}) {
    // Without this, the entry of the first round could pass for that of the second if the hook saw
    // nothing.
    g_seen_entries.clear();
    {
      HookGuard hook(observe_before_chmod);
      ASSERT_TRUE(write_file_safely(g_journal, target, "bytes"));
    }
    ASSERT_EQ(g_seen_entries.size(), 1u) << target;
    const std::string& entry = g_seen_entries[0];
    const std::string name = entry.substr(entry.rfind('/') + 1);
    // For "out/./b.csv" the entry must be the full path with the "./" gone. A relative entry would
    // mean another file to a later start that runs from a different directory.
    EXPECT_EQ(entry, g_folder + "/" + name);
    EXPECT_TRUE(g_seen_names.count(name)) << entry;
    EXPECT_EQ(g_seen_temp_mode, 0600u);
    // Removing the last entry empties the journal but leaves the file in place.
    EXPECT_EQ(read_file(g_journal), "");
  }
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(names_in(g_folder), (std::set<std::string>{"a.csv", "b.csv"}));
}

TEST(SafeWriteTest, WithoutJournalNoJournalIsWritten) {
  TempDir dir;
  ASSERT_TRUE(write_file_safely(std::nullopt, dir / "x.txt", "x"));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"x.txt"});
}

// ---- a failure at every step ----

WriteStep g_fail_at;
// A non-zero return stands for the system error of that step, so the write reports EIO without any
// real disk fault.
int fail_step(WriteStep s) { return s == g_fail_at ? EIO : 0; }

TEST(SafeWriteTest, FailureAtAnyStepLeavesTheOldContentAndNoTemporaryFile) {
  struct Case {
    WriteStep step;
    bool write_fails;
    const char* target_after;
    std::size_t journal_entries;  // left behind
  };
  // Failures from Create to Rename fail the write and keep the old bytes. Trouble with the journal
  // or with the folder sync doesn't: the write goes on, or its data is already in place, and
  // success is reported.
  const Case cases[] = {
      {WriteStep::JournalAdd, false, "new content", 0},
      {WriteStep::Create, true, "old", 0},
      {WriteStep::Write, true, "old", 0},
      {WriteStep::Chmod, true, "old", 0},
      {WriteStep::Sync, true, "old", 0},
      {WriteStep::Close, true, "old", 0},
      {WriteStep::Rename, true, "old", 0},
      {WriteStep::SyncFolder, false, "new content", 0},
      // The data is in place; the journal keeps a dead entry that the next start drops.
      {WriteStep::JournalRemove, false, "new content", 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string journal = dir / "app/temporaires.txt";
    const std::string target = dir / "target.txt";
    write_file(target, "old");
    g_fail_at = c.step;
    Status<IoError> r = ok_unit;
    {
      HookGuard hook(fail_step);
      r = write_file_safely(journal, target, "new content");
    }
    const int step = static_cast<int>(c.step);
    EXPECT_EQ(!r, c.write_fails) << step;
    if (!r) {
      EXPECT_EQ(r.error().os_code, EIO) << step;
    }
    EXPECT_EQ(read_file(target), c.target_after) << step;
    // The same set is expected for each case, so a failed Write or Rename has to remove its
    // temporary file, and "app" is present even when the add failed.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"app", "target.txt"})) << step;
    EXPECT_EQ(read_temp_journal(journal).size(), c.journal_entries) << step;
  }
}

// ---- a crash at every step: the process dies there, nothing is cleaned up ----

WriteStep g_crash_at;
int crash_step(WriteStep s) {
  // _exit skips destructors and exit handlers, so the child can't tidy up the way a failing write
  // would. Status 0 tells the parent that the chosen step was reached.
  if (s == g_crash_at) ::_exit(0);
  return 0;
}

TEST(SafeWriteTest, CrashAtAnyStepLeavesOldOrNewAndTheNextStartCleansUp) {
  struct Case {
    WriteStep step;
    const char* target_after;
    bool temp_left;
    std::size_t journal_entries;
  };
  // The hook runs before its step, which explains the rows: at Create the entry is written but no
  // file exists, at Rename the complete file still sits beside the old target, and at SyncFolder
  // the new content is already visible.
  const Case cases[] = {
      {WriteStep::JournalAdd, "old", false, 0},
      {WriteStep::Create, "old", false, 1},
      {WriteStep::Write, "old", true, 1},
      {WriteStep::Chmod, "old", true, 1},
      {WriteStep::Sync, "old", true, 1},
      {WriteStep::Close, "old", true, 1},
      {WriteStep::Rename, "old", true, 1},
      {WriteStep::SyncFolder, "new content", false, 1},
      {WriteStep::JournalRemove, "new content", false, 1},
  };
  for (const auto& c : cases) {
    const int step = static_cast<int>(c.step);
    TempDir dir;
    const std::string app = dir / "app";
    const std::string journal = app + "/temporaires.txt";
    const std::string target = dir / "target.txt";
    write_file(target, "old");
    g_crash_at = c.step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Installed in the child only, whose memory is a copy, so the parent needs no guard.
      set_write_step_hook(crash_step);
      (void)write_file_safely(journal, target, "new content");
      ::_exit(1);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << step;

    EXPECT_EQ(read_file(target), c.target_after) << step;
    const auto entries = read_temp_journal(journal);
    // This must stop the test on a mismatch, because entries[0] is read below whenever a temporary
    // file is expected.
    ASSERT_EQ(entries.size(), c.journal_entries) << step;
    std::set<std::string> expected_names = {"target.txt"};
    // A crash at JournalAdd comes before the journal's folder exists, so "app" is expected only
    // when an entry was recorded.
    if (c.journal_entries) expected_names.insert("app");
    if (c.temp_left) expected_names.insert(entries[0].substr(entries[0].rfind('/') + 1));
    EXPECT_EQ(names_in(dir.path()), expected_names) << step;

    // The next start, once the leftover is old enough.
    for (const auto& e : entries) testing::set_age(e, 600);
    // Recovery deletes a leftover only from 600 seconds of age. An entry whose file is already
    // gone is just dropped, and after a crash at JournalAdd this call creates "app" and an empty
    // journal, so each case ends in the same state.
    recover_temp_journal(journal);
    EXPECT_EQ(read_file(journal), "") << step;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"app", "target.txt"})) << step;
    EXPECT_EQ(read_file(target), c.target_after) << step;
  }
}

}  // namespace
}  // namespace velisk
