#include "commands/table_commands.h"

#include "app/args.h"
#include "core/json/json_writer.h"
#include "platform/random.h"

namespace velisk::commands {

void table_info(CommandContext& ctx, const platform::Call&, Reply& reply) {
  std::string out;
  {
    auto table = ctx.state->table.lock();
    if (!table) return reply.fail(table.error());
    write_table_info(out, velisk::table_info((*table)->table));
  }
  reply.ok(std::move(out));
}

void table_entries(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto offset = args.u64("offset");
  if (!offset) return reply.reject_text(offset.error().text);
  auto limit = args.u64("limit");
  if (!limit) return reply.reject_text(limit.error().text);

  std::vector<TableEntry> page;
  {
    auto table = ctx.state->table.lock();
    if (!table) return reply.fail(table.error());
    page = table_entries_page((*table)->table, *offset, *limit);
  }
  std::string out;
  json::ArrayWriter list(out);
  for (const auto& e : page) write_table_entry(list.item(), e);
  list.end();
  reply.ok(std::move(out));
}

void table_reset(CommandContext& ctx, const platform::Call&, Reply& reply) {
  std::string out;
  {
    auto table = ctx.state->table.lock();
    if (!table) return reply.fail(table.error());
    Seed seed;
    if (auto r = platform::fill_random(seed); !r)
      return reply.fail(AppError::other("générateur aléatoire indisponible : " + r.error()));
    (*table)->table = MappingTable(seed);
    ++(*table)->changes;
    write_table_info(out, velisk::table_info((*table)->table));
  }
  reply.ok(std::move(out));
}

}  // namespace velisk::commands
