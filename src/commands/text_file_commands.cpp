#include "commands/text_file_commands.h"

#include <string>
#include <utility>

#include "app/admitted_read.h"
#include "app/args.h"
#include "app/clipboard_copy.h"
#include "app/path_admission.h"
#include "app/safe_write.h"
#include "app/temp_journal.h"
#include "core/json/json_writer.h"

namespace velisk::commands {

void copy_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto text = args.string("text");
  if (!text) return reply.reject_text(text.error().text);
  if (auto copied = set_clipboard_text(ctx.desktop, std::move(*text)); !copied) return reply.fail(copied.error());
  reply.ok("true");
}

void read_text_file(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto read = read_admitted_text(*ctx.state, *path, {kMaxAnswerBytes, kAnswerTooBigText});
  if (!read) return reply.fail(read.error());
  const std::string& text = read->decoded.text;
  std::string out;
  out.reserve(text.size() + 2);
  json::write_string(out, text);
  reply.ok(std::move(out));
}

void save_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto text = args.string("text");
  if (!text) return reply.reject_text(text.error().text);
  auto target = check_write_allowed(*ctx.state, *path);
  if (!target) return reply.fail(target.error());
  if (auto written = write_file_safely(journal_path(), *target, *text); !written)
    return reply.fail(AppError::from_io(written.error()));
  reply.ok("null");
}

}  // namespace velisk::commands
