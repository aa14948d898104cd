#pragma once
// Readers of the settings records: from a profile file's text (with the position
// of a fault) and from a command's already parsed arguments. Both go through the
// same record rules. A reader gives a complete record, defaults filled in, or
// one error: the first fault met.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/config/settings.h"
#include "core/result.h"

namespace velisk::config {

struct ReadError {
  std::string message;
  std::uint64_t line = 0;    // from 1; a line ends at a line feed
  std::uint64_t column = 0;  // bytes from the start of the line
  bool operator==(const ReadError&) const = default;
};

// The whole text must hold one Profile, with only JSON white space around it
// (a byte-order mark is refused); a known member given twice is refused.
Result<Profile, ReadError> profile_from_json(std::string_view text);

// Over a parsed value, members are visited in the byte-wise order of their names;
// the error is the reader's message alone, without position.
Result<Profile, std::string> profile_from_value(const nlohmann::json& value);
Result<AnonConfig, std::string> anon_config_from_value(const nlohmann::json& value);
Result<SplitConfig, std::string> split_config_from_value(const nlohmann::json& value);

}  // namespace velisk::config
