#include "commands/json_fields_command.h"

#include "app/args.h"
#include "app/document.h"
#include "app/replies/json_fields_json.h"
#include "core/engine/json_fields.h"

namespace velisk::commands {

void json_fields(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.u32("id");
  if (!id) return reply.reject_text(id.error().text);

  auto doc = get_document(*ctx.state, *id);
  if (!doc) return reply.fail(doc.error());
  // The scan alone decides: the document's JSON flag is not consulted. A
  // document that kept the index of its scan is JSON, and is not scanned again.
  if (const auto index = (*doc)->json_index.get()) {
    std::string out;
    replies::write_json_fields(out, engine::list_json_fields((*doc)->text, *index));
    return reply.ok(std::move(out));
  }
  auto fields = engine::list_json_fields((*doc)->text);
  if (!fields) return reply.fail(AppError::bad_json(fields.error()));
  std::string out;
  replies::write_json_fields(out, *fields);
  reply.ok(std::move(out));
}

}  // namespace velisk::commands
