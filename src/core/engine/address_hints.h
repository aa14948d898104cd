#pragma once
// The address tests behind the MAC and IP hints of the preview and the JSON
// field listing: they only ask whether a value holds an address.
#include <string_view>

namespace velisk::engine {

// Exactly 12 hexadecimal digits that parse_mac accepts: a MAC address written
// without separators.
bool is_bare_mac(std::string_view value);

// A MAC-48 or EUI-64 address stands in the value, or the value is a bare MAC.
bool holds_mac(std::string_view value);

// An IPv4 or IPv6 address stands in the value.
bool holds_ip(std::string_view value);

}  // namespace velisk::engine
