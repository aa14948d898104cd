#pragma once
// The desktop of the harness: the main thread is the harness's own loop, the
// page is standard output, and dialogs and the clipboard are scripted.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services.h"

namespace velisk::harness {

class MainLoop {
 public:
  void post(std::function<void()> fn);
  // Runs posted work until `done` says so after a task or a wake().
  void run(const std::function<bool()>& done);
  // Has the loop ask `done` again; allocates nothing, from any thread.
  void wake();
  bool on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }
  void bind_to_this_thread() { loop_thread_ = std::this_thread::get_id(); }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool woken_ = false;  // guarded by mutex_
  std::thread::id loop_thread_;
};

class StdoutShell : public platform::Shell {
 public:
  explicit StdoutShell(MainLoop& loop) : loop_(loop) {}
  void post(std::function<void()> fn) override { loop_.post(std::move(fn)); }
  bool on_main_thread() const override { return loop_.on_loop_thread(); }
  void reply(std::uint64_t call_id, bool ok, const std::string& json) override;
  void reply_with_text(std::uint64_t call_id, const std::string& head, std::string_view text,
                       const std::string& tail) override;
  void channel_message(std::uint64_t channel, const std::string& json) override;
  void emit(std::string_view event, const std::string& payload_json) override;
  void reply_no_memory(std::uint64_t call_id) noexcept override;

  // Replies still due.
  std::atomic<std::uint64_t> pending = 0;

 private:
  MainLoop& loop_;
};

class FakeDesktop;

// Dialogs answered from the script: each shown dialog is reported as the event
// "__dialog" {kind, title, filters, defaultName} and takes the next scripted
// answer (none left: cancelled). An answer is null (cancelled), a path, an
// object {"url": …} (a file URL), or an array of those.
class FakeDialogs : public platform::Dialogs {
 public:
  explicit FakeDialogs(FakeDesktop& desktop) : desktop_(desktop) {}
  bool show(platform::DialogRequest request, std::function<void(std::vector<platform::DialogItem>)> done) override;

 private:
  FakeDesktop& desktop_;
};

// Keeps the copied text in the desktop's `clipboard`; a scripted failure
// answers its reason once instead.
class FakeClipboard : public platform::Clipboard {
 public:
  explicit FakeClipboard(FakeDesktop& desktop) : desktop_(desktop) {}
  std::optional<std::string> set_text(std::string text) override;

 private:
  FakeDesktop& desktop_;
};

// Keeps the last bar it was given.
class FakeMenu : public platform::Menu {
 public:
  std::optional<std::string> set_menu(const menu::MenuBar& bar) override {
    shown = bar;
    return std::nullopt;
  }
  std::optional<menu::MenuBar> shown;
};

class FakeDesktop : public platform::Desktop {
 public:
  explicit FakeDesktop(MainLoop& loop) : shell_(loop), dialogs_(*this), clipboard_(*this) {}
  StdoutShell& shell() override { return shell_; }
  platform::Dialogs* dialogs() override { return &dialogs_; }
  platform::UrlOpener* url_opener() override { return nullptr; }
  platform::Updater* updater() override { return nullptr; }
  platform::Clipboard* clipboard() override { return &clipboard_; }
  FakeMenu* menu() override { return &menu_; }

  // Answers of the next dialogs, in order (set by __dialog).
  std::mutex scripted_mutex;
  std::deque<nlohmann::json> dialog_answers;
  // What a copy command put on the clipboard.
  std::optional<std::string> clipboard_text;
  // The reason the next copy fails with, when set.
  std::optional<std::string> clipboard_failure;

 private:
  StdoutShell shell_;
  FakeDialogs dialogs_;
  FakeClipboard clipboard_;
  FakeMenu menu_;
};

}  // namespace velisk::harness
