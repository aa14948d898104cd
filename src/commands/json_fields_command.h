#pragma once
// The field paths of a JSON document, for the per-field mode choices.
#include "app/command.h"

namespace velisk::commands {

// async: {id} → array of JsonFieldInfo
void json_fields(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
