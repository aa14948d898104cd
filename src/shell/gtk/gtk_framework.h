#pragma once
// The desktop framework on GTK 3 + WebKitGTK 4.1: the window with its web view,
// the app:// scheme serving the embedded page, and the bridge between the page
// and the dispatcher. GTK stays behind this header so that only this folder
// includes it.
#include <memory>

#include "platform/framework.h"
#include "platform/shell.h"

namespace velisk::gtk {

class GtkFramework final : public platform::Framework, public platform::Shell {
 public:
  GtkFramework();
  ~GtkFramework() override;
  GtkFramework(const GtkFramework&) = delete;
  GtkFramework& operator=(const GtkFramework&) = delete;

#ifdef VELISK_TEST_SHELL
  // Test build only: lets WebKitWebDriver drive the window.
  void allow_automation();
#endif

  // platform::Framework
  // The dialogs, and with them the clipboard.
  void add_dialog_service() override;
  void add_url_opener() override;
  void add_updater() override;
  void on_window_event(platform::DropListener listener) override;
  void on_webview_event(platform::DropListener listener) override;
  void set_setup_hook(platform::SetupHook hook) override;
  void set_invoke_handler(platform::InvokeHandler handler) override;
  std::optional<std::string> build(const platform::AppConfig& config) override;
  int run() override;

  // platform::Desktop
  platform::Shell& shell() override { return *this; }
  platform::Dialogs* dialogs() override;
  platform::UrlOpener* url_opener() override;
  platform::Updater* updater() override;
  platform::Menu* menu() override;
  platform::Clipboard* clipboard() override;
  void quit() override;

  // platform::Shell
  void post(std::function<void()> fn) override;
  bool on_main_thread() const override;
  void reply(std::uint64_t call_id, bool ok, const std::string& json) override;
  void reply_no_memory(std::uint64_t call_id) noexcept override;
  void channel_message(std::uint64_t channel, const std::string& json) override;
  void emit(std::string_view event, const std::string& payload_json) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velisk::gtk
