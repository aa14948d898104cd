#include "commands/command_table.h"

#include "commands/anonymize_command.h"
#include "commands/dialog_commands.h"
#include "commands/document_commands.h"
#include "commands/json_fields_command.h"
#include "commands/preview_command.h"
#include "commands/profile_commands.h"
#include "commands/table_commands.h"

namespace velisk::commands {
namespace {

// sync: {} → null; raises the shared cancel flag.
void cancel(CommandContext& ctx, const platform::Call&, Reply& reply) {
  ctx.state->cancel.exchange(true);
  reply.ok("null");
}

constexpr CommandSpec kCommands[] = {
    {"cancel", CommandMode::sync, cancel},
    {"table_info", CommandMode::sync, table_info},
    {"table_entries", CommandMode::sync, table_entries},
    {"table_reset", CommandMode::sync, table_reset},
    {"table_export", CommandMode::async, table_export},
    {"table_import", CommandMode::async, table_import},
    {"file_is_encrypted", CommandMode::sync, file_is_encrypted},
    {"profiles_list", CommandMode::sync, profiles_list},
    {"profile_save", CommandMode::sync, profile_save},
    {"profile_delete", CommandMode::sync, profile_delete},
    {"profile_export", CommandMode::sync, profile_export},
    {"profile_import", CommandMode::sync, profile_import},
    {"pick_files", CommandMode::async, pick_files},
    {"pick_save", CommandMode::async, pick_save},
    {"pick_folder", CommandMode::async, pick_folder},
    {"open_files", CommandMode::async, open_files},
    {"load_text", CommandMode::sync, load_text},
    {"close_doc", CommandMode::sync, close_doc},
    {"preview", CommandMode::async, preview},
    {"json_fields", CommandMode::async, json_fields},
    {"anonymize", CommandMode::async, anonymize},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace velisk::commands
