/*
 * Answers whether a value holds a MAC or an IP address by running the address scanner and asking
 * only whether it found anything.
 */
#include "core/engine/address_hints.h"

#include <algorithm>

#include "core/addresses/address.h"
#include "core/addresses/address_scan.h"

namespace velisk::engine {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool is_bare_mac(std::string_view value) {
  return value.size() == 12 && std::all_of(value.begin(), value.end(), is_hex_digit) && parse_mac(value).has_value();
}

// The bare form is tried only when the scan finds nothing.
bool holds_mac(std::string_view value) { return !scan_addresses(value, true, false).empty() || is_bare_mac(value); }

bool holds_ip(std::string_view value) { return !scan_addresses(value, false, true).empty(); }

}  // namespace velisk::engine
