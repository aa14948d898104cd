#pragma once
// The clipboard copy of any text, and the plain text files of the restoring
// view: an answer read from a file the user picked, a restored text saved to
// one. None of them touches a document, a result or the table.
//
// A copy or a save takes either the text itself, {text}, or {restoredId}: the
// restored text the core holds under the id reidentify_text answered, which
// then need not cross the bridge again. An id other than the latest
// restoring's is `notFound`; both keys at once are refused as an argument.
#include <cstdint>

#include "app/command.h"
#include "core/export/export_format.h"

namespace velisk::commands {

// The largest answer file read: the most that any text handed to the page may
// hold (30 MiB). An assistant's answer is far smaller; a bigger file is not an
// answer, and reading it would only load the page with it.
inline constexpr std::uint64_t kMaxAnswerBytes = exports::kHandOutLimit;
inline constexpr const char* kAnswerTooBigText = "fichier trop volumineux pour être une réponse (plus de 30 Mio)";

// async: {text} or {restoredId} → true once the clipboard holds the text; no size limit
void copy_text(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {path} → the file's decoded text; read set; tooBig above kMaxAnswerBytes
void read_text_file(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {path, text} or {path, restoredId} → null; the text's UTF-8 bytes as they are; write set
void save_text(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
