#include "commands/update_commands.h"

namespace velisk::commands {

// Placeholder until the branding record lands.
platform::UpdateConfig branded_update_config() { return {}; }

}  // namespace velisk::commands
