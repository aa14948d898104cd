#pragma once
// Commands that show and reset the shared mapping table.
#include "app/command.h"

namespace velisk::commands {

void table_info(CommandContext& ctx, const platform::Call& call, Reply& reply);
void table_entries(CommandContext& ctx, const platform::Call& call, Reply& reply);
void table_reset(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
