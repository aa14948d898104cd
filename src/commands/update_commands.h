#pragma once
// update_check and update_install: the program's own guards in front of the
// self-update service. No feed address or no key: nothing is asked of the
// network. A package that would come from anywhere but the feed's host over
// HTTPS is refused before it is downloaded.
#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "core/result.h"
#include "platform/services.h"

namespace velisk::commands {

// async: {} → UpdateInfo {version, current, notes} or null.
void update_check(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {} → null when nothing is on offer; on success the process ends.
void update_install(CommandContext& ctx, const platform::Call& call, Reply& reply);

// The feed and the key of this build, from the branding record.
platform::UpdateConfig branded_update_config();

// The release on offer, nothing, or `updaterNotConfigured` / `update`.
Result<std::optional<platform::OfferedUpdate>, AppError> check_for_update(const platform::UpdateConfig& config,
                                                                          platform::Updater* updater);

// The bodies of the two commands over a given configuration: the reply's JSON.
Result<std::string, AppError> run_update_check(const platform::UpdateConfig& config, platform::Updater* updater);
// Emits "update-progress" {downloaded, total} on `shell` for every chunk.
// Returns only when nothing is on offer ("null") or the install failed.
Result<std::string, AppError> run_update_install(const platform::UpdateConfig& config, platform::Updater* updater,
                                                 platform::Shell& shell);

}  // namespace velisk::commands
