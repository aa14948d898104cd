#include "commands/text_file_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/admitted_read.h"
#include "app/args.h"
#include "app/clipboard_copy.h"
#include "app/path_admission.h"
#include "app/restored_text.h"
#include "app/safe_write.h"
#include "app/temp_journal.h"
#include "core/json/json_writer.h"

namespace velisk::commands {
namespace {

// The text a copy or a save carries: its own, or the restored text held in the
// core when `restoredId` names it.
struct GivenText {
  std::string own;
  SharedText held;
  std::string_view view() const { return held ? std::string_view(*held) : std::string_view(own); }
  // The text to hand over, moved when it was the call's own.
  std::string take() { return held ? std::string(*held) : std::move(own); }
};

// Writes the reply itself and answers nothing when an argument is wrong or the
// restored text is not the one held.
std::optional<GivenText> given_text(CommandContext& ctx, const Args& args, Reply& reply) {
  if (args.value_or_null("restoredId").is_null()) {
    auto text = args.string("text");
    if (!text) {
      reply.reject_text(text.error().text);
      return std::nullopt;
    }
    return GivenText{std::move(*text), nullptr};
  }
  if (!args.value_or_null("text").is_null()) {
    reply.reject_text(args.error("text", "expected either a text or a restoredId, not both").text);
    return std::nullopt;
  }
  auto id = args.u32("restoredId");
  if (!id) {
    reply.reject_text(id.error().text);
    return std::nullopt;
  }
  auto held = find_restored_text(*ctx.state, *id);
  if (!held) {
    reply.fail(held.error());
    return std::nullopt;
  }
  return GivenText{{}, std::move(*held)};
}

}  // namespace

void copy_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto text = given_text(ctx, args, reply);
  if (!text) return;
  if (auto copied = set_clipboard_text(ctx.desktop, text->take()); !copied) return reply.fail(copied.error());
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
  auto text = given_text(ctx, args, reply);
  if (!text) return;
  auto target = check_write_allowed(*ctx.state, *path);
  if (!target) return reply.fail(target.error());
  if (auto written = write_file_safely(journal_path(), *target, text->view()); !written)
    return reply.fail(AppError::from_io(written.error()));
  reply.ok("null");
}

}  // namespace velisk::commands
