#pragma once
// One command of the page as the dispatcher sees it: its name, where its body
// runs, and the body. The list of the product's commands lives with their
// bodies, in src/commands/.
#include <memory>
#include <string_view>

#include "app/app_state.h"
#include "app/reply.h"
#include "platform/framework.h"

namespace velisk {

// What a command body receives besides its call.
struct CommandContext {
  std::shared_ptr<AppState> state;
  platform::Desktop& desktop;
};

using CommandFn = void (*)(CommandContext& ctx, const platform::Call& call, Reply& reply);

enum class CommandMode { Sync, Async };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  CommandFn run;
};

}  // namespace velisk
