#pragma once
// How a document splits under the page's split settings, before anything is replaced.
#include "app/command.h"

namespace velisk::commands {

// async: {id, split} → PreviewResponse
void preview(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
