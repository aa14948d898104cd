#pragma once
// The command behind the restoring view: the real values back in a pasted answer.
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "core/reid/reidentify.h"
#include "core/result.h"

namespace velisk::commands {

// async: {text} → {restoredId, text, replaced, unknown, near, ambiguous}. The
// restored text stays held under restoredId, for copy_text and save_text, until
// the next restoring replaces it; a failed restoring leaves the one held.
void reidentify_text(CommandContext& ctx, const platform::Call& call, Reply& reply);

// The blocking work: the table's entries are taken under its lock, which is
// released before the restoring starts; the entries stay valid without it,
// since a copy shares the table's sealed storage and never sees its changes.
// The index over them is the one kept for the table's change count, built
// first when there is none.
Result<reid::ReidentifyResult, AppError> reidentify_job(std::string text, const std::shared_ptr<AppState>& state);

}  // namespace velisk::commands
