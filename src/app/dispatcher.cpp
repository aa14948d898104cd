#include "app/dispatcher.h"

#include <exception>

#include "commands/dialog_commands.h"
#include "commands/document_commands.h"
#include "commands/json_fields_command.h"
#include "commands/preview_command.h"
#include "commands/profile_commands.h"
#include "commands/table_commands.h"

namespace velisk {
namespace {

void cancel_command(CommandContext& ctx, const platform::Call&, Reply& reply) {
  ctx.state->cancel.exchange(true);
  reply.ok("null");
}

constexpr CommandSpec kCommands[] = {
    {"cancel", CommandMode::sync, cancel_command},
    {"table_info", CommandMode::sync, commands::table_info},
    {"table_entries", CommandMode::sync, commands::table_entries},
    {"table_reset", CommandMode::sync, commands::table_reset},
    {"table_export", CommandMode::async, commands::table_export},
    {"table_import", CommandMode::async, commands::table_import},
    {"file_is_encrypted", CommandMode::sync, commands::file_is_encrypted},
    {"profiles_list", CommandMode::sync, commands::profiles_list},
    {"profile_save", CommandMode::sync, commands::profile_save},
    {"profile_delete", CommandMode::sync, commands::profile_delete},
    {"profile_export", CommandMode::sync, commands::profile_export},
    {"profile_import", CommandMode::sync, commands::profile_import},
    {"pick_files", CommandMode::async, commands::pick_files},
    {"pick_save", CommandMode::async, commands::pick_save},
    {"pick_folder", CommandMode::async, commands::pick_folder},
    {"open_files", CommandMode::async, commands::open_files},
    {"load_text", CommandMode::sync, commands::load_text},
    {"close_doc", CommandMode::sync, commands::close_doc},
    {"preview", CommandMode::async, commands::preview},
    {"json_fields", CommandMode::async, commands::json_fields},
};

// A command that throws is answered `other` with the failure's description.
void run_guarded(const CommandSpec& command, CommandContext& ctx, const platform::Call& call,
                 Reply& reply) {
  try {
    command.run(ctx, call, reply);
  } catch (const std::exception& e) {
    reply.fail(AppError::other(std::string("tâche interrompue : ") + e.what()));
  } catch (...) {
    reply.fail(AppError::other("tâche interrompue"));
  }
}

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* Dispatcher::find_command(std::span<const CommandSpec> table,
                                            std::string_view name) {
  // Byte-exact and case-sensitive; nothing shorter than 6 or longer than 20 bytes.
  if (name.size() < 6 || name.size() > 20) return nullptr;
  for (const auto& command : table)
    if (command.name.size() == name.size() && command.name == name) return &command;
  return nullptr;
}

Dispatcher::Dispatcher(std::shared_ptr<AppState> state, platform::Desktop& desktop,
                       std::span<const CommandSpec> extra)
    : state_(std::move(state)), desktop_(desktop), extra_(extra), pool_(WorkerPool::default_size()) {}

bool Dispatcher::dispatch(platform::Call call) {
  const CommandSpec* command = find_command(command_table(), call.cmd);
  if (!command) {
    // Test-only commands of the harness keep their own names.
    for (const auto& s : extra_)
      if (s.name == call.cmd) command = &s;
  }
  if (!command) return false;

  if (command->mode == CommandMode::sync) {
    CommandContext ctx{state_, desktop_};
    Reply reply(desktop_.shell(), call.id);
    run_guarded(*command, ctx, call, reply);
    return true;
  }
  const std::uint64_t id = call.id;
  try {
    pool_.submit([command, state = state_, &desktop = desktop_, call = std::move(call)]() mutable {
      CommandContext ctx{std::move(state), desktop};
      Reply reply(desktop.shell(), call.id);
      run_guarded(*command, ctx, call, reply);
    });
  } catch (const std::exception& e) {
    // The job never started: its reply is owed here.
    Reply(desktop_.shell(), id).fail(AppError::other(std::string("tâche interrompue : ") + e.what()));
  }
  return true;
}

}  // namespace velisk
