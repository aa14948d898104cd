#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "platform/framework.h"

namespace velisk {

// Runs once on the main thread when the event loop starts; an error text stops the program.
std::optional<std::string> setup_app(platform::SetupContext& ctx, std::shared_ptr<AppState> state);

}  // namespace velisk
