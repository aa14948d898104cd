#pragma once
// What the page asks of the desktop itself: the legal page in the browser and
// the menu bar in the page's language; and what a click in that menu does.
#include <functional>
#include <string_view>

#include "app/app_error.h"
#include "app/command.h"
#include "core/result.h"
#include "platform/services.h"

namespace velisk::commands {

// sync: {} → null; opens the branding record's legal page, without waiting.
void open_legal_url(CommandContext& ctx, const platform::Call& call, Reply& reply);
// sync: {} → {name, version, copyright, crashReports}; what the About dialog
// shows. This build sends no crash reports, so crashReports is always "off".
void app_info(CommandContext& ctx, const platform::Call& call, Reply& reply);
// sync: {lang, autoUpdate} → null; the menu bar built again in `lang`.
void set_menu_language(CommandContext& ctx, const platform::Call& call, Reply& reply);

// Hands `legal_url`, as it stands, to the opener: `notFound` when it is blank,
// `other` with the opener's reason when it cannot be handed over.
Status<AppError> open_legal_page(std::string_view legal_url, platform::UrlOpener* opener);

// A click on the menu item `id`: "quit" calls `exit(0)`, the program's quit
// path (commands/quit_commands.h), and tells the page nothing; every other id
// goes to the page as the event "menu".
void handle_menu_event(std::string_view id, platform::Shell& page, const std::function<void(int)>& exit);

}  // namespace velisk::commands
