#pragma once
// Commands that load documents from files or pasted text, and close them.
#include "app/command.h"

namespace velisk::commands {

// async: {paths} → OpenFilesResponse {docs, errors}
void open_files(CommandContext& ctx, const platform::Call& call, Reply& reply);
// sync: {text, name} → DocInfo
void load_text(CommandContext& ctx, const platform::Call& call, Reply& reply);
// sync: {id} → null
void close_doc(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
