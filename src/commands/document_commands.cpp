#include "commands/document_commands.h"

#include <cerrno>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/admitted_read.h"
#include "app/args.h"
#include "app/document.h"
#include "app/memory_return.h"
#include "core/json/json_writer.h"

namespace velisk::commands {
namespace {

// One file: admission, reading the path that was checked, decoding, storing.
Result<DocInfo, AppError> open_one(AppState& state, const std::string& path) {
  auto read = read_admitted_text(state, path);
  if (!read) return Err{std::move(read.error())};
  try {
    text::DecodedText& decoded = read->decoded;
    return load_document(state, display_name(path), std::move(decoded.text), decoded.encoding, read->byte_count,
                         decoded.repaired, read->facts ? &*read->facts : nullptr);
  } catch (const std::bad_alloc&) {
    // Composing a large file may need a second copy of it: that file fails
    // alone, as when reading it did not fit.
    return Err{AppError::from_errno(ENOMEM)};
  }
}

}  // namespace

void open_files(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto paths = args.string_list("paths");
  if (!paths) return reply.reject_text(paths.error().text);

  // Each file on its own, in order; one that fails does not stop the others.
  std::string docs;
  std::string errors;
  json::ArrayWriter doc_list(docs);
  json::ArrayWriter error_list(errors);
  for (const auto& path : *paths) {
    auto info = open_one(*ctx.state, path);
    if (info) {
      write_doc_info(doc_list.item(), *info);
      continue;
    }
    json::ArrayWriter entry(error_list.item());
    json::write_string(entry.item(), display_name(path));
    info.error().serialize(entry.item());
    entry.end();
  }
  doc_list.end();
  error_list.end();

  std::string out;
  json::ObjectWriter obj(out);
  obj.key("docs") += docs;
  obj.key("errors") += errors;
  obj.end();
  reply.ok(std::move(out));
}

void load_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto text = args.string("text");
  if (!text) return reply.reject_text(text.error().text);
  auto name = args.string("name");
  if (!name) return reply.reject_text(name.error().text);
  const std::uint64_t size = text->size();
  auto info = load_document(*ctx.state, std::move(*name), std::move(*text), text::TextEncoding::utf8, size, 0);
  if (!info) return reply.fail(info.error());
  std::string out;
  write_doc_info(out, *info);
  reply.ok(std::move(out));
}

void close_doc(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.u32("id");
  if (!id) return reply.reject_text(id.error().text);
  if (auto r = close_document(*ctx.state, *id); !r) return reply.fail(r.error());
  // A document's text and results are the largest blocks the program holds.
  return_idle_memory();
  reply.ok("null");
}

}  // namespace velisk::commands
