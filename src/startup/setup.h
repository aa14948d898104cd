#pragma once
#include <optional>
#include <string>

#include "platform/framework.h"

namespace velisk {

// Runs once on the main thread when the event loop starts; an error text stops the program.
std::optional<std::string> setup_app(platform::SetupContext& ctx);

}  // namespace velisk
