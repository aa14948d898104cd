#pragma once
// The commands that hand a result's text out, to the page or to the
// clipboard, without changing the result.
#include <cstddef>

#include "app/command.h"

namespace velisk::commands {

// The most bytes a text given to the page or the clipboard may hold (30 MiB).
inline constexpr std::size_t kOutputTextLimit = 31'457'280;

// sync: {resultId} → the name proposed in the save dialog
void suggested_name(CommandContext& ctx, const platform::Call& call, Reply& reply);
// sync: {resultId} → the result's text
void result_text(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {resultId} → true once the text is on the clipboard
void copy_result(CommandContext& ctx, const platform::Call& call, Reply& reply);

// Puts a text on the desktop's clipboard; `clipboard` with the reason when it
// cannot. Called on a pool thread.
Status<AppError> set_clipboard_text(platform::Desktop& desktop, std::string text);

}  // namespace velisk::commands
