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
// The same reply in its three parts, for a shell that writes the text out in
// pieces: what comes before the text's string, the string (json::write_string
// of result.text), and what comes after it.
void write_reidentify_head(std::string& out, std::uint32_t restored_id);
void write_reidentify_tail(std::string& out, const reid::ReidentifyResult& result);

}  // namespace velisk::replies
