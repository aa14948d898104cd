#include "commands/text_file_commands.h"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "app/args.h"
#include "app/clipboard_copy.h"
#include "app/file_read.h"
#include "app/paths.h"
#include "app/safe_write.h"
#include "app/temp_journal.h"
#include "core/json/json_writer.h"
#include "core/text/decode.h"

namespace velisk::commands {

void copy_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto text = args.string("text");
  if (!text) return reply.reject_text(text.error().text);
  if (auto copied = set_clipboard_text(ctx.desktop, std::move(*text)); !copied) return reply.fail(copied.error());
  reply.ok("true");
}

namespace {

AppError answer_too_big() { return {ErrorCode::tooBig, std::string(kAnswerTooBigText)}; }

}  // namespace

void read_text_file(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  // What was checked is what is opened: the admitted key, not the page's text.
  auto source = check_read_allowed(*ctx.state, *path);
  if (!source) return reply.fail(source.error());
  // The size is looked at before anything is read; a file that cannot be
  // looked at gets the read's own error below.
  struct stat st {};
  if (::stat(source->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > kMaxAnswerBytes)
    return reply.fail(answer_too_big());
  auto bytes = read_regular_file(*source);
  if (!bytes) return reply.fail(bytes.error());
  // A file that grew since it was looked at.
  if (bytes->size() > kMaxAnswerBytes) return reply.fail(answer_too_big());
  const std::string text = text::decode_text(std::move(*bytes)).text;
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
