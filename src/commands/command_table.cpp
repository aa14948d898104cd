/*
 * Binds each command name the page may call to its handler and to the mode that decides where the
 * handler runs. Handlers share one signature: they read their arguments from the call and answer
 * through the reply. Most of them live in the other command sources; only cancel is defined here,
 * since it does no more than set a flag in the shared state that a run on another thread looks at.
 */
#include "commands/command_table.h"

#include "commands/anonymize_command.h"
#include "commands/desktop_commands.h"
#include "commands/dialog_commands.h"
#include "commands/document_commands.h"
#include "commands/json_fields_command.h"
#include "commands/preview_command.h"
#include "commands/profile_commands.h"
#include "commands/quit_commands.h"
#include "commands/reidentify_command.h"
#include "commands/resolve_commands.h"
#include "commands/result_commands.h"
#include "commands/save_commands.h"
#include "commands/table_commands.h"
#include "commands/text_file_commands.h"
#include "commands/update_commands.h"

namespace velisk::commands {
namespace {

// sync: {} → null; raises the shared cancel flag.
void cancel(CommandContext& ctx, const platform::Call&, Reply& reply) {
  // One flag serves the whole state, not one document. run_anonymize_job lowers it once it has
  // found its document, so a cancel raised before that moment is lost to that run, while one
  // raised later holds through its restarts. The reply does not wait for the run to stop.
  ctx.state->cancel.exchange(true);
  reply.ok("null");
}

// The mode matters for correctness. cancel must stay Sync: on a pool of two workers busy with two
// runs, a queued cancel would start only after one of them had ended. The three pick commands must
// stay Async, because ask_dialog blocks its thread until the main thread has shown the dialog.
constexpr CommandSpec kCommands[] = {
    {"cancel", CommandMode::Sync, cancel},
    {"table_info", CommandMode::Sync, table_info},
    {"table_entries", CommandMode::Sync, table_entries},
    {"table_reset", CommandMode::Sync, table_reset},
    {"table_export", CommandMode::Async, table_export},
    {"table_import", CommandMode::Async, table_import},
    {"file_is_encrypted", CommandMode::Sync, file_is_encrypted},
    {"reidentify_text", CommandMode::Async, reidentify_text},
    {"profiles_list", CommandMode::Sync, profiles_list},
    {"profile_save", CommandMode::Sync, profile_save},
    {"profile_delete", CommandMode::Sync, profile_delete},
    {"profile_export", CommandMode::Sync, profile_export},
    {"profile_import", CommandMode::Sync, profile_import},
    {"pick_files", CommandMode::Async, pick_files},
    {"pick_save", CommandMode::Async, pick_save},
    {"pick_folder", CommandMode::Async, pick_folder},
    {"open_files", CommandMode::Async, open_files},
    {"load_text", CommandMode::Sync, load_text},
    {"close_doc", CommandMode::Sync, close_doc},
    {"preview", CommandMode::Async, preview},
    {"json_fields", CommandMode::Async, json_fields},
    {"anonymize", CommandMode::Async, anonymize},
    // Update check and install: both block a worker on the network.
    {"update_check", CommandMode::Async, update_check},
    {"update_install", CommandMode::Async, update_install},
    // The desktop: the legal page, the About dialog's facts and the menu bar.
    {"open_legal_url", CommandMode::Sync, open_legal_url},
    {"app_info", CommandMode::Sync, app_info},
    {"set_menu_language", CommandMode::Sync, set_menu_language},
    {"quit_app", CommandMode::Sync, quit_app},
    // Results: decisions, output, saving.
    {"resolve_irregular", CommandMode::Async, resolve_irregular},
    {"resolve_unrecognized", CommandMode::Async, resolve_unrecognized},
    {"suggested_name", CommandMode::Sync, suggested_name},
    {"result_text", CommandMode::Sync, result_text},
    {"result_columns", CommandMode::Async, result_columns},
    {"result_formatted", CommandMode::Async, result_formatted},
    {"copy_result", CommandMode::Async, copy_result},
    {"copy_result_as", CommandMode::Async, copy_result_as},
    {"save_result", CommandMode::Async, save_result},
    {"save_results_to_dir", CommandMode::Async, save_results_to_dir},
    {"copy_text", CommandMode::Async, copy_text},
    {"read_text_file", CommandMode::Async, read_text_file},
    {"save_text", CommandMode::Async, save_text},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole life of the program.
std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace velisk::commands
