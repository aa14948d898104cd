#include "app/branding.h"
#include "commands/update_commands.h"

namespace velisk::commands {

// The feed and the key live only in the branding document.
platform::UpdateConfig branded_update_config() {
  const Branding& b = load_branding();
  return {b.update_url, b.updater_pubkey};
}

}  // namespace velisk::commands
