#include "startup/setup.h"

#include <algorithm>

#include "app/folders.h"
#include "app/temp_journal.h"
#include "app/ui_language.h"
#include "commands/desktop_commands.h"
#include "commands/quit_commands.h"
#include "core/menu/menu_model.h"

namespace velisk {
namespace {

// The web view's own environment: its data in the local data folder, created
// first, and the user's language. When the folder cannot be had the page's data
// stays in the web view's default place, without a word; the language holds
// either way, so the page still opens in the user's language.
platform::WebViewEnvironment webview_environment() {
  auto folder = folders::local_data_dir();
  if (!folder || !folders::create_dir_all(*folder)) return {std::string(), user_ui_language()};
  return {std::move(*folder), user_ui_language()};
}

}  // namespace

std::optional<std::string> setup_app(platform::SetupContext& ctx, std::shared_ptr<AppState> state) {
  const auto& windows = ctx.window_configs();
  const auto main = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.label == "main"; });
  if (main == windows.end()) return std::string("fenêtre principale absente de la configuration");
  const auto environment = webview_environment();
  if (auto error = ctx.create_window(*main, &environment)) return error;
  // Leftovers of an interrupted write are settled before any new one starts.
  settle_temp_files(folders::app_data_dir());

  // French until the page, once started, asks for its own language.
  platform::Menu* menu = ctx.desktop().menu();
  if (!menu) return std::string("aucune barre de menus");
  if (auto error = menu->set_menu(menu::build_menu("fr", false))) return error;
  // The menu's Quit and the window's close button take the same path: with
  // unsaved table entries the page asks first.
  auto quit = [&ctx, state](int) {
    commands::request_quit(*state, ctx.desktop().shell(), [&ctx](int code) { ctx.exit(code); });
  };
  ctx.on_close_request([quit] { quit(0); });
  ctx.on_menu_event(
      [&ctx, quit](std::string_view id) { commands::handle_menu_event(id, ctx.desktop().shell(), quit); });
  return std::nullopt;
}

}  // namespace velisk
