/*
 * Decides whether quitting may go ahead or the page has to be asked. request_quit acts on the
 * count from unsaved_entries; quit_app does no counting of its own and asks the desktop to quit.
 */
#include "commands/quit_commands.h"

#include <string>

#include "core/json/json_writer.h"

namespace velisk::commands {

std::uint64_t unsaved_entries(AppState& state) {
  std::uint64_t unsaved = 0;
  const auto read = state.table.read([&](const TableState& t) {
    const std::size_t count = t.table.entries().size();
    // Both counts are unsigned: 3 entries against 5 saved would wrap to a huge number, so that
    // case gives 0.
    unsaved = count > t.saved_entries ? count - t.saved_entries : 0;
  });
  return read ? unsaved : ~std::uint64_t{0};
}

void request_quit(AppState& state, platform::Shell& page, const std::function<void(int)>& exit) {
  const std::uint64_t unsaved = unsaved_entries(state);
  if (unsaved == 0) return exit(0);
  std::string payload;
  json::ObjectWriter obj(payload);
  json::write_u64(obj.key("unsaved"), unsaved);
  obj.end();
  page.emit("quit-requested", payload);
}

void quit_app(CommandContext& ctx, const platform::Call&, Reply& reply) {
  // Answered first: the page hears it before the window goes.
  reply.ok("null");
  ctx.desktop.quit();
}

}  // namespace velisk::commands
