/*
 * Registers services and handlers on the framework, then builds it and runs its loop. One
 * AppState, seeded at random, is shared by the drop handlers, the setup hook and the dispatcher
 * through shared_ptr copies. A failed seed or build returns 1; once the loop ends, the process
 * exits here without returning.
 */
#include "startup/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_config.h"
#include "app/app_state.h"
#include "app/branding.h"
#include "app/dispatcher.h"
#include "app/drops.h"
#include "commands/command_table.h"
#include "platform/random.h"
#include "startup/setup.h"

namespace velisk {

int run(platform::Framework& framework) {
  framework.add_dialog_service();
  framework.add_url_opener();
  framework.add_updater();
  // A build whose branding document does not read stops here, before any window.
  load_branding();

  Seed seed;
  // No state is made from a seed that was not filled.
  if (auto r = platform::fill_random(seed); !r) {
    std::fprintf(stderr, "Error: %s\n", r.error().c_str());
    return 1;
  }
  auto state = std::make_shared<AppState>(seed);

  framework.on_window_event([state](const platform::DropEvent& e) { handle_window_drop(*state, e); });
  framework.on_webview_event([state](const platform::DropEvent& e) { handle_webview_drop(*state, e); });
  framework.set_setup_hook([state](platform::SetupContext& ctx) { return setup_app(ctx, state); });
  auto dispatcher = std::make_shared<Dispatcher>(state, framework, commands::command_table());
  framework.set_invoke_handler([dispatcher](platform::Call call) { return dispatcher->dispatch(std::move(call)); });

  if (auto error = framework.build(app_config())) {
    std::fprintf(stderr, "impossible de démarrer Velisk: %s\n", error->c_str());
    return 1;
  }
  const int code = framework.run();
  // Nothing runs at exit: jobs still on the pool are not waited for.
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit handlers, so jobs still running never see the state torn
  // down; it need not flush stdio either, hence the call before.
  std::_Exit(code);
}

}  // namespace velisk
