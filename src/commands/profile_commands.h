#pragma once
// The profile commands: list, save, delete, export and import named profiles.
// All are synchronous: each reads or writes one small file on the main thread.
#include "app/command.h"

namespace velisk::commands {

void profiles_list(CommandContext& ctx, const platform::Call& call, Reply& reply);
void profile_save(CommandContext& ctx, const platform::Call& call, Reply& reply);
void profile_delete(CommandContext& ctx, const platform::Call& call, Reply& reply);
void profile_export(CommandContext& ctx, const platform::Call& call, Reply& reply);
void profile_import(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
