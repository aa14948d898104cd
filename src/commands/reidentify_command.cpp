#include "commands/reidentify_command.h"

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "app/args.h"
#include "app/memory_return.h"
#include "app/no_memory.h"
#include "app/replies/reidentify_json.h"
#include "app/restored_text.h"
#include "app/thread_runner.h"

namespace velisk::commands {

Result<reid::ReidentifyResult, AppError> reidentify_job(std::string text, const std::shared_ptr<AppState>& state) {
  std::optional<TableEntries> entries;
  std::uint64_t changes = 0;
  // A copy that could not be made changed nothing: the lock stays usable.
  if (auto read = state->table.read([&](const TableState& t) {
        entries.emplace(t.table.entries());
        changes = t.changes;
      });
      !read)
    return Err{std::move(read.error())};
  if (text.empty()) return reid::ReidentifyResult{};
  // Built on the first restoring after a change of the table, then kept.
  const auto index = state->restore_cache.index_for(changes, *entries);
  // Its threads start only if the text is long enough to be cut into pieces.
  ThreadRunner runner(ThreadRunner::machine_threads());
  return reid::reidentify(text, *entries, *index, runner);
}

void reidentify_text(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto value = args.value("text");
  if (!value || !(*value)->is_string()) return reply.reject_text(args.string("text").error().text);
  // Taken before the work: the restoring started last is the one held, whichever ends first.
  const std::uint32_t id = ctx.state->new_id();
  // The call belongs to this command's run: its text is taken, not copied.
  auto& held = const_cast<nlohmann::json&>(**value);
  std::string text = std::move(held.get_ref<std::string&>());
  auto result = reidentify_job(std::move(text), ctx.state);
  return_run_memory();
  if (!result) return reply.fail(result.error());
  std::string head, tail;
  replies::write_reidentify_head(head, id);
  replies::write_reidentify_tail(tail, *result);
  // The text held is the one the reply writes out: it is not copied into the reply.
  auto text_kept = std::make_shared<const std::string>(std::move(result->text));
  // Held before the reply leaves: a copy asked for on its arrival finds it.
  if (auto kept = hold_restored_text(*ctx.state, id, text_kept); !kept) return reply.fail(kept.error());
  reply.ok_with_text(std::move(head), std::move(text_kept), std::move(tail));
}

}  // namespace velisk::commands
