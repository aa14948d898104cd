/*
 * Checks how a file dialog's answer reaches the command that asked for it, and how the chosen item
 * becomes a path and its text. ask_dialog is given a TestDesktop whose dialog service is scripted
 * to refuse, to drop the callback or to call it twice; whichever happens, the command must come
 * back with exactly one result. The path tests need no desktop and call the conversion directly.
 */
#include "commands/dialog_commands.h"

#include <gtest/gtest.h>

#include "unit/inline_shell.h"

#include <functional>
#include <thread>
#include <vector>

namespace velisk::commands {
namespace {

using velisk::testing::InlineShell;

// A dialog service that behaves as told: refuse to show, drop the answer,
// or answer (twice, to check that the second answer is not heard).
class ScriptedDialogs : public platform::Dialogs {
 public:
  enum class Behaviour { refuse, drop, answerTwice } behaviour = Behaviour::refuse;
  bool show(platform::DialogRequest, std::function<void(std::vector<platform::DialogItem>)> done) override {
    if (behaviour == Behaviour::refuse) return false;
    // Both answers arrive before show returns, so the asking side must be ready to receive one by
    // the time it calls show.
    if (behaviour == Behaviour::answerTwice) {
      done({{"/a", false}});
      done({{"/b", false}});
    }
    return true;  // drop: `done` is destroyed unanswered
  }
};

// The dialog service is borrowed and must outlive the desktop. Null stands for a desktop that has
// no dialogs.
class TestDesktop : public platform::Desktop {
 public:
  explicit TestDesktop(platform::Dialogs* d) : dialogs_(d) {}
  platform::Shell& shell() override { return shell_; }
  platform::Dialogs* dialogs() override { return dialogs_; }
  platform::UrlOpener* url_opener() override { return nullptr; }
  platform::Updater* updater() override { return nullptr; }

 private:
  InlineShell shell_;
  platform::Dialogs* dialogs_;
};

TEST(AskDialog, AnswersOtherWhenNoDialogCanBeShownOrItIsDropped) {
  ScriptedDialogs dialogs;
  for (auto b : {ScriptedDialogs::Behaviour::refuse, ScriptedDialogs::Behaviour::drop}) {
    dialogs.behaviour = b;
    TestDesktop desktop(&dialogs);
    auto r = ask_dialog(desktop, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), ErrorCode::other);
  }
  TestDesktop none(nullptr);
  EXPECT_EQ(ask_dialog(none, {}).error().code(), ErrorCode::other);
}

TEST(AskDialog, HearsTheFirstAnswerOnly) {
  ScriptedDialogs dialogs;
  dialogs.behaviour = ScriptedDialogs::Behaviour::answerTwice;
  TestDesktop desktop(&dialogs);
  auto r = ask_dialog(desktop, {});
  ASSERT_TRUE(r);
  // One item with the first path shows that the second answer neither replaced the first nor was
  // added to it.
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(r->front().value, "/a");
}

TEST(DialogPathToString, GivesThePathAndItsTextOrOther) {
  auto plain = dialog_path_to_string({"/home/u/a.csv", false});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->path, "/home/u/a.csv");
  EXPECT_EQ(plain->text, "/home/u/a.csv");
  // The flag marks the value as a URL, so the scheme is removed and `%20` becomes a space.
  auto url = dialog_path_to_string({"file:///home/u/a%20b.csv", true});
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path, "/home/u/a b.csv");
  // A lone E9 byte is not valid UTF-8, whether it comes raw or as `%E9` in a URL. The third item
  // is a valid URL but does not name a local file.
  for (const platform::DialogItem& bad :
       {platform::DialogItem{"/home/u/caf\xE9.csv", false}, platform::DialogItem{"file:///caf%E9.csv", true},
        platform::DialogItem{"smb://server/x", true}}) {
    auto r = dialog_path_to_string(bad);
    ASSERT_FALSE(r) << bad.value;
    EXPECT_EQ(r.error().code(), ErrorCode::other);
  }
  EXPECT_EQ(dialog_path_to_string({"/caf\xE9", false}).error().text(), kPathNotUtf8Text);
}

}  // namespace
}  // namespace velisk::commands
