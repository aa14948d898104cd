#include "commands/preview_command.h"

#include "app/args.h"
#include "app/document.h"
#include "app/replies/preview_json.h"
#include "core/config/settings_read.h"
#include "core/engine/preview.h"

namespace velisk::commands {

void preview(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.u32("id");
  if (!id) return reply.reject_text(id.error().text);
  auto settings = args.convert<config::SplitConfig>("split", config::split_config_from_value);
  if (!settings) return reply.reject_text(settings.error().text);

  // The document is read through this job's own reference: closing it meanwhile
  // does not disturb the preview.
  auto doc = get_document(*ctx.state, *id);
  if (!doc) return reply.fail(doc.error());
  const engine::Preview p = engine::build_preview((*doc)->text, *settings);
  std::string out;
  replies::write_preview(out, p);
  reply.ok(std::move(out));
}

}  // namespace velisk::commands
