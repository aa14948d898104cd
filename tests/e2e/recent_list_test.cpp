// The desktop's list of recently used files: entries taken out of it, every
// other one kept, and the files chosen in a dialog taken out again when
// another process (the file-chooser portal) records them there, before the
// dialog answers, while the program runs or as it ends.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "shell/gtk/chosen_files_watch.h"
#include "shell/gtk/recent_list.h"

namespace velisk::gtk {
namespace {

const std::string kOther = "file:///home/someone/rapport.odt";
const std::string kKnown = "file:///home/someone/connu.csv";
const std::string kChosen = "file:///tmp/choisi/r%C3%A9ponse%20restaur%C3%A9e.txt";

class RecentListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char* dir = g_dir_make_tmp("velisk-recent-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    dir_ = dir;
    g_free(dir);
    path_ = dir_ + "/recently-used.xbel";
  }
  void TearDown() override {
    g_remove(path_.c_str());
    g_rmdir(dir_.c_str());
  }

  // Writes the list as a GTK program does, `uris` recorded by `app`, over what
  // is there: a new file renamed over the old one.
  void record(std::initializer_list<std::string> uris, const char* app) const {
    GBookmarkFile* list = g_bookmark_file_new();
    g_bookmark_file_load_from_file(list, path_.c_str(), nullptr);
    for (const auto& uri : uris) {
      g_bookmark_file_set_mime_type(list, uri.c_str(), "text/plain");
      g_bookmark_file_add_application(list, uri.c_str(), app, "gio open %u");
    }
    ASSERT_TRUE(g_bookmark_file_to_file(list, path_.c_str(), nullptr));
    g_bookmark_file_free(list);
  }

  std::string dir_, path_;
};

TEST_F(RecentListTest, ChosenEntriesGoAndEveryOtherStays) {
  record({kOther, kKnown, kChosen}, "autre");
  g_chmod(path_.c_str(), 0644);
  // The list's spelling is escaped; the dialog's may not be.
  EXPECT_EQ(remove_listed(path_, {canonical_uri("file:///tmp/choisi/réponse restaurée.txt")}), 1u);
  EXPECT_EQ(listed_uris(path_), (std::set<std::string>{kOther, kKnown}));
  GStatBuf st;
  ASSERT_EQ(g_stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The others' details come back as they were.
  GBookmarkFile* list = g_bookmark_file_new();
  ASSERT_TRUE(g_bookmark_file_load_from_file(list, path_.c_str(), nullptr));
  EXPECT_TRUE(g_bookmark_file_has_application(list, kOther.c_str(), "autre", nullptr));
  g_bookmark_file_free(list);
}

TEST_F(RecentListTest, NothingToTakeOutWritesNothing) {
  record({kOther}, "autre");
  GStatBuf before;
  ASSERT_EQ(g_stat(path_.c_str(), &before), 0);
  EXPECT_EQ(remove_listed(path_, {kChosen}), 0u);
  EXPECT_EQ(remove_listed(path_, {}), 0u);
  GStatBuf after;
  ASSERT_EQ(g_stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A damaged list is left as it is; a missing one stays missing.
  ASSERT_TRUE(g_file_set_contents(path_.c_str(), "<xbel><bookmark href=", -1, nullptr));
  EXPECT_EQ(remove_listed(path_, {kChosen}), 0u);
  char* text = nullptr;
  ASSERT_TRUE(g_file_get_contents(path_.c_str(), &text, nullptr, nullptr));
  EXPECT_STREQ(text, "<xbel><bookmark href=");
  g_free(text);
  g_remove(path_.c_str());
  EXPECT_EQ(remove_listed(path_, {kChosen}), 0u);
  EXPECT_TRUE(listed_uris(path_).empty());
  EXPECT_FALSE(g_file_test(path_.c_str(), G_FILE_TEST_EXISTS));
}

TEST(RecentListPaths, TheHostsListJoinsInASandbox) {
  const struct {
    const char *data_dir, *host_home;
    std::vector<std::string> lists;
  } cases[] = {
      {"/home/a/.local/share", "", {"/home/a/.local/share/recently-used.xbel"}},
      {"/home/a/.local/share/", "/home/a", {"/home/a/.local/share/recently-used.xbel"}},
      {"/home/a/.var/app/x.y.z/data",
       "/home/a",
       {"/home/a/.var/app/x.y.z/data/recently-used.xbel", "/home/a/.local/share/recently-used.xbel"}},
  };
  for (const auto& c : cases) EXPECT_EQ(recent_list_paths(c.data_dir, c.host_home), c.lists) << c.data_dir;
}

// Runs the default main context until `done` holds, for 20 seconds at most.
template <typename Done>
bool spin_until(Done done) {
  bool late = false;
  const guint bound = g_timeout_add_seconds(
      20,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(bound);
  return done();
}

TEST_F(RecentListTest, TheChosenFilesAreTakenOutWhenAnotherProcessRecordsThem) {
  // When the portal writes the list: before its answer reaches the program,
  // after it while the program runs, or as the program ends.
  enum class When { beforeAnswer, whileRunning, asItEnds };
  for (When when : {When::beforeAnswer, When::whileRunning, When::asItEnds}) {
    SCOPED_TRACE(static_cast<int>(when));
    g_remove(path_.c_str());
    record({kOther, kKnown}, "autre");
    ChosenFilesWatch watch({path_});
    const auto before = watch.before_dialog();
    const auto portal_records = [&] { record({kChosen, kKnown}, "xdg-desktop-portal-gtk"); };
    if (when == When::beforeAnswer) portal_records();
    // The dialog hands over the file, and another program's file it had listed.
    watch.after_dialog(before, {kChosen, kKnown});
    if (when == When::whileRunning) {
      portal_records();
      EXPECT_TRUE(spin_until([&] { return !listed_uris(path_).count(kChosen); }));
    }
    if (when == When::asItEnds) {
      portal_records();
      watch.settle();
    }
    EXPECT_EQ(listed_uris(path_), (std::set<std::string>{kOther, kKnown}));
  }
}

TEST_F(RecentListTest, AFileOfAnEarlierDialogIsNotTakenForAnotherProgramsEntry) {
  record({kOther}, "autre");
  ChosenFilesWatch watch({path_});
  watch.after_dialog(watch.before_dialog(), {kChosen});
  // Recorded by the portal, not yet looked at (the loop has not run), as the
  // same file is chosen again.
  record({kChosen}, "xdg-desktop-portal-gtk");
  ASSERT_TRUE(listed_uris(path_).count(kChosen));
  const auto before = watch.before_dialog();
  EXPECT_FALSE(before[0].count(kChosen));
  watch.after_dialog(before, {kChosen});
  EXPECT_EQ(listed_uris(path_), std::set<std::string>{kOther});
}

}  // namespace
}  // namespace velisk::gtk

namespace velisk::gtk {
namespace {

// Whatever stands at the list's path that is not a regular file (a FIFO, a
// folder, a link, to a list or to a device) is neither waited on nor read,
// and nothing is written in its place or through it.
TEST_F(RecentListTest, WhatIsNotARegularFileIsLeftAlone) {
  const std::string target = dir_ + "/elsewhere.xbel";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::function<void()> undo;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }, [&] { g_remove(path_.c_str()); }},
      {"a folder", [&] { ASSERT_EQ(g_mkdir(path_.c_str(), 0700), 0); }, [&] { g_rmdir(path_.c_str()); }},
      {"a link to a device", [&] { ASSERT_EQ(::symlink("/dev/zero", path_.c_str()), 0); },
       [&] { g_remove(path_.c_str()); }},
      {"a link to a list",
       [&] {
         record({kOther, kKnown}, "autre");
         ASSERT_EQ(g_rename(path_.c_str(), target.c_str()), 0);
         ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
       },
       [&] {
         g_remove(path_.c_str());
         g_remove(target.c_str());
       }},
  };
  for (const Case& c : cases) {
    c.make();
    GStatBuf before;
    ASSERT_EQ(g_lstat(path_.c_str(), &before), 0) << c.name;
    EXPECT_TRUE(listed_uris(path_).empty()) << c.name;
    EXPECT_EQ(remove_listed(path_, {kKnown}), 0u) << c.name;
    GStatBuf after;
    ASSERT_EQ(g_lstat(path_.c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) {
      GBookmarkFile* list = g_bookmark_file_new();
      ASSERT_TRUE(g_bookmark_file_load_from_file(list, target.c_str(), nullptr));
      EXPECT_TRUE(g_bookmark_file_has_item(list, kKnown.c_str())) << c.name << ": written through the link";
      g_bookmark_file_free(list);
    }
    c.undo();
  }
}

}  // namespace
}  // namespace velisk::gtk
