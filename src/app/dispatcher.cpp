#include "app/dispatcher.h"

#include <exception>
#include <new>
#include <string>

namespace velisk {
namespace {

void fail_interrupted(Reply& reply, const char* what) noexcept {
  try {
    std::string text = "tâche interrompue";
    if (what != nullptr) (text += " : ") += what;
    reply.fail(AppError::other(std::move(text)));
  } catch (...) {
    reply.fail_no_memory();
  }
}

}  // namespace

// A command that throws is answered `other` with the failure's description;
// a shortage of memory, which may last, with the answer that needs none.
void run_command(const CommandSpec& command, CommandContext& ctx, const platform::Call& call, Reply& reply) noexcept {
  try {
    command.run(ctx, call, reply);
  } catch (const std::bad_alloc&) {
    reply.fail_no_memory();
  } catch (const std::exception& e) {
    fail_interrupted(reply, e.what());
  } catch (...) {
    fail_interrupted(reply, nullptr);
  }
}

const CommandSpec* Dispatcher::find_command(std::span<const CommandSpec> table, std::string_view name) {
  // Byte-exact and case-sensitive; nothing shorter than 6 or longer than 20 bytes.
  if (name.size() < 6 || name.size() > 20) return nullptr;
  for (const auto& command : table)
    if (command.name.size() == name.size() && command.name == name) return &command;
  return nullptr;
}

Dispatcher::Dispatcher(std::shared_ptr<AppState> state, platform::Desktop& desktop,
                       std::span<const CommandSpec> commands, std::span<const CommandSpec> extra)
    : state_(std::move(state)),
      desktop_(desktop),
      commands_(commands),
      extra_(extra),
      pool_(WorkerPool::default_size()) {}

bool Dispatcher::dispatch(platform::Call call) {
  const CommandSpec* command = find_command(command_table(), call.cmd);
  if (!command) {
    // Test-only commands of the harness keep their own names.
    for (const auto& s : extra_)
      if (s.name == call.cmd) command = &s;
  }
  if (!command) return false;
  // Only a call to a command has its arguments read: those that could not be
  // read are answered now, for the window and the harness alike.
  if (call.args_error) {
    Reply(desktop_.shell(), call.id).reject_text(*call.args_error);
    return true;
  }

  if (command->mode == CommandMode::Sync) {
    CommandContext ctx{state_, desktop_};
    Reply reply(desktop_.shell(), call.id);
    run_command(*command, ctx, call, reply);
    return true;
  }
  const std::uint64_t id = call.id;
  try {
    pool_.submit([command, state = state_, &desktop = desktop_, call = std::move(call)]() mutable {
      CommandContext ctx{std::move(state), desktop};
      Reply reply(desktop.shell(), call.id);
      run_command(*command, ctx, call, reply);
    });
  } catch (const std::bad_alloc&) {
    // The job never started: its reply is owed here.
    Reply(desktop_.shell(), id).fail_no_memory();
  } catch (const std::exception& e) {
    Reply reply(desktop_.shell(), id);
    fail_interrupted(reply, e.what());
  }
  return true;
}

}  // namespace velisk
