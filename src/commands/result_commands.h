#pragma once
// The commands that hand a result's text out, to the page or to the
// clipboard, without changing the result.
#include "app/command.h"

namespace velisk::commands {

// sync: {resultId} → the name proposed in the save dialog
void suggested_name(CommandContext& ctx, const platform::Call& call, Reply& reply);
// sync: {resultId} → the result's text
void result_text(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async (it may cut a whole output): {resultId} → {names, hasHeader} of the output as
// the run made it, null for JSON
void result_columns(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {resultId, format, choice} → the text in that format
void result_formatted(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {resultId} → true once the text is on the clipboard
void copy_result(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {resultId, format, choice} → true once the formatted text is on the clipboard
void copy_result_as(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
