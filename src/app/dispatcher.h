#pragma once
// Delivers every page call to its command: synchronous ones run here on the
// main thread, asynchronous ones on the worker pool. Names that are not in the
// table are left to the framework ("Command NAME not found").
#include <memory>
#include <span>
#include <string_view>

#include "app/app_state.h"
#include "app/reply.h"
#include "app/worker_pool.h"
#include "platform/framework.h"

namespace velisk {

// What a command body receives besides its call.
struct CommandContext {
  std::shared_ptr<AppState> state;
  platform::Desktop& desktop;
};

using CommandFn = void (*)(CommandContext& ctx, const platform::Call& call, Reply& reply);

enum class CommandMode { sync, async };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  CommandFn run;
};

class Dispatcher {
 public:
  Dispatcher(std::shared_ptr<AppState> state, platform::Desktop& desktop,
             std::span<const CommandSpec> extra = {});
  // True when the name is a command; its one reply is then sent or on its way.
  bool dispatch(platform::Call call);

  static const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

 private:
  std::shared_ptr<AppState> state_;
  platform::Desktop& desktop_;
  std::span<const CommandSpec> extra_;
  WorkerPool pool_;
};

// The product's command table.
std::span<const CommandSpec> command_table();

}  // namespace velisk
