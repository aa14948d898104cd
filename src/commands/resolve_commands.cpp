#include "commands/resolve_commands.h"

#include <optional>
#include <utility>

#include "app/args.h"
#include "app/issued_fallbacks.h"
#include "app/result_lookup.h"
#include "core/json/json_writer.h"

namespace velisk::commands {
namespace {

using engine::ResolutionState;

void hold_at(ResolveHold* hold, ResolveStep step) {
  if (hold) hold->at(step);
}

// A state with nothing to decide stays so; any other takes the new answer.
void decide(ResolutionState& state, bool decision) {
  if (state != ResolutionState::None) state = decision ? ResolutionState::Applied : ResolutionState::Kept;
}

void resolve(CommandContext& ctx, const platform::Call& call, Reply& reply, ResolveQuestion question,
             std::string_view decision_key) {
  Args args(call);
  auto id = args.u32("resultId");
  if (!id) return reply.reject_text(id.error().text);
  auto decision = args.boolean(decision_key);
  if (!decision) return reply.reject_text(decision.error().text);
  auto preview = run_resolve_job(*ctx.state, *id, question, *decision);
  if (!preview) return reply.fail(preview.error());
  std::string out;
  write_resolve_preview(out, *preview);
  reply.ok(std::move(out));
}

}  // namespace

void write_resolve_preview(std::string& out, const ResolvePreview& preview) {
  json::ObjectWriter obj(out);
  json::write_string(obj.key("preview"), preview.preview);
  json::write_bool(obj.key("truncated"), preview.truncated);
  json::write_u64(obj.key("size"), preview.size);
  json::write_u64(obj.key("tableSize"), preview.table_size);
  json::write_u64(obj.key("short"), preview.short_count);
  json::write_u64(obj.key("masked"), preview.masked);
  obj.end();
}

Result<ResolvePreview, AppError> run_resolve_job(AppState& state, std::uint32_t id, ResolveQuestion question,
                                                 bool decision, ResolveHold* hold) {
  const std::lock_guard resolving(state.resolving);
  StoredResult copy;
  {
    auto found = find_result(state, id);
    if (!found) return Err{std::move(found.error())};
    // The decision is made on a copy that then replaces the record: a command
    // still holding the record keeps reading it unchanged.
    copy = **found;
  }
  hold_at(hold, ResolveStep::Found);
  decide(question == ResolveQuestion::Irregular ? copy.irregular_state : copy.unrecognized_state, decision);

  // The identifiers are issued on a copy of the table, which then replaces it
  // if nothing changed the table meanwhile: a shortage while they are issued
  // leaves the shared table as it was and its lock usable, and a synchronous
  // command waiting on the lock (the window's thread) never waits for a text.
  ResolvePreview reply;
  IssuedFallbacks fallbacks;
  for (;;) {
    std::optional<MappingTable> issued;
    std::uint64_t noted = 0;
    if (auto read = state.table.read([&](const TableState& t) {
          issued.emplace(t.table);
          noted = t.changes;
        });
        !read)
      return Err{std::move(read.error())};
    const std::size_t before = issued->entries().size();
    fallbacks.issue(copy, *issued);
    reply.table_size = issued->entries().size();
    auto table = state.table.lock();
    if (!table) return Err{std::move(table.error())};
    if ((*table)->changes != noted) continue;  // issued again on the table as it is now
    if (reply.table_size > before) {
      (*table)->table.swap(*issued);
      ++(*table)->changes;
    }
    break;
  }
  hold_at(hold, ResolveStep::Building);
  copy = apply_resolutions(std::move(copy), fallbacks);
  PreviewText cut = masked_preview(copy, fallbacks);
  reply.size = cut.size;
  reply.preview = std::move(cut.preview);
  reply.truncated = cut.truncated;
  reply.short_count = copy.short_count;
  reply.masked = copy.masked;

  auto record = std::make_shared<const StoredResult>(std::move(copy));
  SharedResult displaced;  // released after the lock
  {
    auto results = state.results.lock();
    if (!results) return Err{std::move(results.error())};
    // A result removed meanwhile (its document closed or run again) stays removed.
    if (!(*results)->contains(id)) return Err{AppError(ErrorCode::notFound)};
    displaced = insert_stored_result(**results, id, std::move(record));
  }
  return reply;
}

void resolve_irregular(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  resolve(ctx, call, reply, ResolveQuestion::Irregular, "remove");
}

void resolve_unrecognized(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  resolve(ctx, call, reply, ResolveQuestion::Unrecognized, "replace");
}

}  // namespace velisk::commands
