#pragma once
// The desktop webview framework that start-up assembles the application on:
// services, listeners, the setup hook and the command handler are registered
// first, then the application is built and its event loop run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "platform/services.h"

namespace velisk::platform {

// One call of the page: {id, cmd, args}.
struct Call {
  std::uint64_t id = 0;
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
  // Set when the arguments could not be read as one object: the rejection text.
  // It is sent only once the name is known to be a command; an unknown name is
  // answered "not found" first.
  std::optional<std::string> args_error;
};

// Files dropped on the window or on the web view; the paths come from the
// desktop, never from the page.
struct DropEvent {
  std::vector<std::string> paths;
};

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string url;  // the page, under app://
};

// The configuration compiled into the program.
struct AppConfig {
  std::string identifier;
  std::vector<WindowConfig> windows;
};

// The web view's own environment: where the page's storage lives, and the
// language the page is told the user reads.
struct WebViewEnvironment {
  std::string data_dir;  // an existing folder; empty for the web view's default place
  std::string language;  // a language tag ("fr-FR"); empty for the web view's default
};

// What the setup hook may do with the application being started. It lives as
// long as the application: listeners may keep it.
class SetupContext {
 public:
  virtual ~SetupContext() = default;
  virtual const std::vector<WindowConfig>& window_configs() const = 0;
  // Builds and shows a window with the page, in `environment` or, when null, in
  // the web view's default one; an error text on failure.
  virtual std::optional<std::string> create_window(const WindowConfig& config,
                                                   const WebViewEnvironment* environment) = 0;
  virtual Desktop& desktop() = 0;
  // `listener` hears the id of every menu item clicked.
  virtual void on_menu_event(std::function<void(std::string_view id)> listener) = 0;
  // Ends the event loop; the process then ends with `code`.
  virtual void exit(int code) = 0;
  // `listener` hears the window manager's request to close the main window,
  // which then stays open: the listener decides. Without one it closes.
  virtual void on_close_request(std::function<void()> listener) = 0;
};

// Returns an error text when the hook fails.
using SetupHook = std::function<std::optional<std::string>(SetupContext&)>;
using DropListener = std::function<void(const DropEvent&)>;
// Answers true when it handled the call; the framework answers the others itself.
using InvokeHandler = std::function<bool(Call)>;

// The framework's answer to a call whose name no handler knows.
inline std::string unknown_command_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// The framework's answer to a call whose arguments as a whole cannot be read.
inline std::string bad_args_text(std::string_view cmd, std::string_view reason) {
  return "invalid args for command `" + std::string(cmd) + "`: " + std::string(reason);
}

// Reads a JSON text whole, `callback` seeing its parts as they come. Err is why
// it cannot be read, as a rejection says it: "malformed JSON at byte N" or
// "number out of range" (a number beyond a double). A NUL byte, which the
// reader would take for the end of the text, is malformed too. With a callback
// the reader looks through the enclosing array or object again at the end of
// every object: time grows with the square of the objects, so a caller's text
// (a call, its arguments) is read without one.
Result<nlohmann::json, std::string> read_json_text(std::string_view text,
                                                   const nlohmann::json::parser_callback_t& callback = nullptr);

class Framework : public Desktop {
 public:
  // Services, registered in the order start-up calls these.
  virtual void add_dialog_service() = 0;
  virtual void add_url_opener() = 0;
  virtual void add_updater() = 0;

  virtual void on_window_event(DropListener listener) = 0;
  virtual void on_webview_event(DropListener listener) = 0;
  virtual void set_setup_hook(SetupHook hook) = 0;
  virtual void set_invoke_handler(InvokeHandler handler) = 0;

  // Builds the application; an error text when it cannot (no display, say).
  virtual std::optional<std::string> build(const AppConfig& config) = 0;
  // Runs the event loop on this thread; returns the exit code.
  virtual int run() = 0;
};

}  // namespace velisk::platform
