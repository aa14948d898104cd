#pragma once
// Standard base64 (RFC 4648 alphabet, padded), read strictly: a key or a
// signature that does not decode exactly is refused, never repaired.
#include <optional>
#include <string>
#include <string_view>

namespace velisk::update {

std::optional<std::string> decode_base64(std::string_view text);

}  // namespace velisk::update
