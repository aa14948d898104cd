#pragma once
// Delivers every page call to its command: synchronous ones run here on the
// main thread, asynchronous ones on the worker pool. Names that are not in the
// table are left to the framework ("Command NAME not found").
#include <memory>
#include <span>
#include <string_view>

#include "app/app_state.h"
#include "app/command.h"
#include "app/worker_pool.h"
#include "platform/framework.h"

namespace velisk {

// Runs a command's body on this thread; the call is answered whatever the
// body does, a shortage of memory included.
void run_command(const CommandSpec& command, CommandContext& ctx, const platform::Call& call, Reply& reply) noexcept;

class Dispatcher {
 public:
  // `commands` is the product's table; `extra` holds the harness's test-only
  // commands. Both must outlive the dispatcher.
  Dispatcher(std::shared_ptr<AppState> state, platform::Desktop& desktop, std::span<const CommandSpec> commands,
             std::span<const CommandSpec> extra = {});
  // True when the name is a command; its one reply is then sent or on its way.
  bool dispatch(platform::Call call);

  static const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

 private:
  std::span<const CommandSpec> command_table() const { return commands_; }

  std::shared_ptr<AppState> state_;
  platform::Desktop& desktop_;
  std::span<const CommandSpec> commands_;
  std::span<const CommandSpec> extra_;
  WorkerPool pool_;
};

}  // namespace velisk
