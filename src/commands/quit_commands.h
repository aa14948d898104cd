#pragma once
// Quitting, whichever way it is asked for (the menu's Quit, its shortcut, the
// window's close button): with table entries that no saved file holds, the
// page asks first (save the table, quit without saving, or stay); otherwise
// the program ends at once.
#include <cstdint>
#include <functional>

#include "app/app_state.h"
#include "app/command.h"
#include "platform/shell.h"

namespace velisk::commands {

// The entries that quitting now would lose (a table whose lock is unusable
// counts as all of them: it can no longer tell).
std::uint64_t unsaved_entries(AppState& state);

// The one quit path: `exit(0)` at once when nothing is unsaved, else the
// event "quit-requested" {unsaved} to the page, which asks.
void request_quit(AppState& state, platform::Shell& page, const std::function<void(int)>& exit);

// sync: {} → null; the page's answer "quit" to that question: the program ends.
void quit_app(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
