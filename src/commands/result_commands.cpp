#include "commands/result_commands.h"

#include <string>
#include <utility>

#include "app/args.h"
#include "app/result_lookup.h"
#include "app/result_names.h"
#include "core/json/json_writer.h"

namespace velisk::commands {
namespace {

constexpr std::string_view kNoClipboardText = "aucun presse-papiers sur ce bureau";

// The text that leaves: refused while a decision is open, and above the cap.
Result<std::string_view, AppError> settled_text(const StoredResult& result) {
  if (auto settled = refuse_pending(result); !settled) return Err{std::move(settled.error())};
  const std::string_view text = result.text();
  if (text.size() > kOutputTextLimit) return Err{AppError(ErrorCode::tooBig)};
  return text;
}

}  // namespace

Status<AppError> set_clipboard_text(platform::Desktop& desktop, std::string text) {
  platform::Clipboard* clipboard = desktop.clipboard();
  if (!clipboard) return Err{AppError::clipboard(std::string(kNoClipboardText))};
  if (auto failure = clipboard->set_text(std::move(text))) return Err{AppError::clipboard(std::move(*failure))};
  return ok_unit;
}

void suggested_name(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto id = Args(call).u32("resultId");
  if (!id) return reply.reject_text(id.error().text);
  auto result = find_result(*ctx.state, *id);
  if (!result) return reply.fail(result.error());
  std::string out;
  json::write_string(out, velisk::suggested_name((*result)->doc_name));
  reply.ok(std::move(out));
}

void result_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto id = Args(call).u32("resultId");
  if (!id) return reply.reject_text(id.error().text);
  auto result = find_result(*ctx.state, *id);
  if (!result) return reply.fail(result.error());
  auto text = settled_text(**result);
  if (!text) return reply.fail(text.error());
  std::string out;
  out.reserve(text->size() + 2);
  json::write_string(out, *text);
  reply.ok(std::move(out));
}

void copy_result(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto id = Args(call).u32("resultId");
  if (!id) return reply.reject_text(id.error().text);
  auto result = find_result(*ctx.state, *id);
  if (!result) return reply.fail(result.error());
  auto text = settled_text(**result);
  if (!text) return reply.fail(text.error());
  if (auto copied = set_clipboard_text(ctx.desktop, std::string(*text)); !copied) return reply.fail(copied.error());
  reply.ok("true");
}

}  // namespace velisk::commands
