#pragma once
// The reply of the restoring command as the page reads it.
#include <string>

#include "core/reid/reidentify.h"

namespace velisk::replies {

// Compact JSON {text, replaced, unknown, near, ambiguous}, members in the
// order of the restoring's structure.
void write_reidentify_result(std::string& out, const reid::ReidentifyResult& result);

}  // namespace velisk::replies
