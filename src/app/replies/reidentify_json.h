#pragma once
// The reply of the restoring command as the page reads it.
#include <cstdint>
#include <string>

#include "core/reid/reidentify.h"

namespace velisk::replies {

// Compact JSON {restoredId, text, replaced, unknown, near, ambiguous}: the id
// under which the core holds the restored text, then the restoring's members
// in the order of its structure.
void write_reidentify_result(std::string& out, std::uint32_t restored_id, const reid::ReidentifyResult& result);

}  // namespace velisk::replies
