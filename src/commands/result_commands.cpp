/*
 * Hands out a stored result, or facts about it, in one of two ways. The text as it is stored
 * passes through looked_up and settled_text; a text in a chosen format passes through
 * read_format_request and formatted_text. Either then ends as a JSON string in the reply or as
 * plain text on the clipboard. The commands for the name and the columns need only the lookup. The
 * shared reference to the result is held while its text is in use, since the stored text is passed
 * around as a view.
 */
#include "commands/result_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "app/args.h"
#include "app/clipboard_copy.h"
#include "app/result_columns.h"
#include "app/result_format.h"
#include "app/result_lookup.h"
#include "app/result_names.h"
#include "core/export/export_result.h"
#include "core/json/json_writer.h"

namespace velisk::commands {
namespace {

// The text that leaves as it is stored: refused while a decision is open,
// and above the cap.
Result<std::string_view, AppError> settled_text(const StoredResult& result) {
  // The open decision is tested before the size, so a result that is both undecided and too large
  // is reported as undecided.
  if (auto settled = refuse_pending(result); !settled) return Err{std::move(settled.error())};
  const std::string_view text = result.text();
  // The limit itself is still allowed: only a text at least one byte above it is refused.
  if (text.size() > exports::kHandOutLimit) return Err{AppError(ErrorCode::tooBig)};
  // The view borrows the result's own bytes: the caller must keep its reference to the result for
  // as long as it reads them.
  return text;
}

// The arguments of the formatted commands, read in order.
struct FormatRequest {
  std::uint32_t id = 0;
  ExportFormat format = ExportFormat::csv;
  std::optional<ExportChoice> choice;
};
ArgResult<FormatRequest> read_format_request(const platform::Call& call) {
  Args args(call);
  auto id = args.u32("resultId");
  if (!id) return Err{std::move(id.error())};
  auto format = read_export_format(args, "format");
  if (!format) return Err{std::move(format.error())};
  auto choice = read_export_choice(args, "choice");
  if (!choice) return Err{std::move(choice.error())};
  return FormatRequest{*id, *format, std::move(*choice)};
}

// Reads `resultId` and looks the result up; when either fails, the reply is sent here.
std::optional<SharedResult> looked_up(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto id = Args(call).u32("resultId");
  if (!id) {
    reply.reject_text(id.error().text);
    // Empty means that the call has been answered: the caller must return without replying again.
    return std::nullopt;
  }
  auto result = find_result(*ctx.state, *id);
  if (!result) {
    reply.fail(result.error());
    return std::nullopt;
  }
  return std::move(*result);
}

std::string json_text(std::string_view text) {
  std::string out;
  // Two more bytes for the quotes: a text of 10 bytes with nothing to escape fits in 12. Escapes
  // make the string grow past that.
  out.reserve(text.size() + 2);
  json::write_string(out, text);
  return out;
}

// The reference found here keeps the record alive during the formatting, and the string returned
// no longer depends on it.
Result<std::string, AppError> formatted_text(AppState& state, const FormatRequest& request) {
  auto result = find_result(state, request.id);
  if (!result) return Err{std::move(result.error())};
  return format_result(**result, request.format, request.choice);
}

}  // namespace

void suggested_name(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto result = looked_up(ctx, call, reply);
  if (!result) return;
  // The namespace is spelled out because the plain name would find this command instead of the
  // function that makes the name.
  reply.ok(json_text(velisk::suggested_name((*result)->doc_name)));
}

void result_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto result = looked_up(ctx, call, reply);
  if (!result) return;
  auto text = settled_text(**result);
  if (!text) return reply.fail(text.error());
  reply.ok(json_text(*text));
}

void result_columns(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto result = looked_up(ctx, call, reply);
  if (!result) return;
  const StoredResult& r = **result;
  // A result without a split has no columns to name; that is a successful answer, not a failure.
  if (!r.output_split) return reply.ok("null");
  // The names of the text that leaves: after a decision, of the text it rebuilt.
  const exports::ColumnNames columns = text_column_names(r);
  std::string out;
  json::ObjectWriter obj(out);
  json::ArrayWriter names(obj.key("names"));
  for (const auto& name : columns.names) json::write_string(names.item(), name);
  // Closed before the next key is written: both writers append to the same string.
  names.end();
  json::write_bool(obj.key("hasHeader"), columns.has_header);
  obj.end();
  reply.ok(std::move(out));
}

void result_formatted(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto request = read_format_request(call);
  if (!request) return reply.reject_text(request.error().text);
  auto text = formatted_text(*ctx.state, *request);
  if (!text) return reply.fail(text.error());
  reply.ok(json_text(*text));
}

void copy_result(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto result = looked_up(ctx, call, reply);
  if (!result) return;
  auto text = settled_text(**result);
  if (!text) return reply.fail(text.error());
  // The clipboard call gets a string of its own, as the view only borrows the result's text.
  if (auto copied = set_clipboard_text(ctx.desktop, std::string(*text)); !copied) return reply.fail(copied.error());
  reply.ok("true");
}

void copy_result_as(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  auto request = read_format_request(call);
  if (!request) return reply.reject_text(request.error().text);
  auto text = formatted_text(*ctx.state, *request);
  if (!text) return reply.fail(text.error());
  // The formatted text was made for this call alone, so it is handed over without another copy.
  if (auto copied = set_clipboard_text(ctx.desktop, std::move(*text)); !copied) return reply.fail(copied.error());
  reply.ok("true");
}

}  // namespace velisk::commands
