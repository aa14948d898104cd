#pragma once
// The clipboard copy of any text, and the plain text files of the restoring
// view: an answer read from a file the user picked, a restored text saved to
// one. None of them touches a document, a result or the table.
#include "app/command.h"

namespace velisk::commands {

// async: {text} → true once the clipboard holds the text; no size limit
void copy_text(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {path} → the file's decoded text; read set
void read_text_file(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {path, text} → null; the text's UTF-8 bytes as they are; write set
void save_text(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
