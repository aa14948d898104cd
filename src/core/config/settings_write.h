#pragma once
// Writers of the settings records: every member always written, in record
// order, tags first. The compact form appends to the caller's buffer (so several
// profiles can go into one array); the pretty form is the profile file format.
// Writing into memory with fixed member names cannot fail, so these return no error.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/config/settings.h"
#include "core/json/json_writer.h"

namespace velisk::config {

void profile_to_json(const Profile& profile, std::string& out);
// Starts with "{", ends with "}": two-space indentation, LF line breaks, no final LF.
std::string profile_to_pretty_json(const Profile& profile);

// Member writers for objects being written in the compact form (the preview
// reply, the statistics of a run): put "," when the object has a member already,
// then `"separator":{...}` or `"name":[n,...]`.
void write_separator_field(json::ObjectWriter& object, const Separator& separator);
void write_number_list_field(json::ObjectWriter& object, std::string_view name, std::span<const std::uint64_t> numbers);

}  // namespace velisk::config
