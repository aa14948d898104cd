#pragma once
// Finding the hardware and IP addresses of a longer text, with their byte spans.
//
// The address patterns are simple enough to be matched by hand, exactly as a
// leftmost-first regular-expression search over them would: this keeps the
// scan fast, lets it run on damaged text, and leaves it without any way to fail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/addresses/address.h"
#include "core/liveness.h"

namespace velisk {

enum class AddressKind : std::uint8_t { Ipv4 = 0, Ipv6 = 1, Mac = 2, Eui64 = 3 };

struct FoundAddress {
  AddressKind kind = AddressKind::Ipv4;
  IpAddress ip;              // Ipv4, Ipv6
  bool ip_upper = false;     // an IPv6 text holding an upper-case ASCII letter
  HardwareAddress hardware;  // Mac, Eui64

  bool is_hardware() const { return kind == AddressKind::Mac || kind == AddressKind::Eui64; }
  bool operator==(const FoundAddress&) const = default;
};

struct AddressSpan {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  FoundAddress address;
  bool operator==(const AddressSpan&) const = default;
};

// All addresses of the text, sorted by start, never overlapping: hardware
// addresses first (EUI-64 before MAC-48 at one start), then IPv6, then IPv4.
std::vector<AddressSpan> scan_addresses(std::string_view text, bool want_hardware, bool want_ip);

// Room a caller keeps between scans of many texts.
struct AddressScanScratch {
  std::vector<AddressSpan> candidates;
  std::vector<AddressSpan> accepted;
  std::vector<AddressSpan> merged;
};

// In one pass, what scan_addresses(text, true, false) finds into `hardware`
// and what scan_addresses(text, false, true) finds into `ip`; either may be
// null. The vectors are cleared first and keep their room.
// With a check, the scan stops where the check says so, with what it found
// until then: the caller reads check->stopped().
void scan_addresses_apart(std::string_view text, std::vector<AddressSpan>* hardware, std::vector<AddressSpan>* ip,
                          AddressScanScratch& scratch, LiveCheck* check = nullptr);

// A search position over one text; `end` bounds where matches may lie.
struct AddressMatchIterator {
  std::string_view text;
  std::size_t pos = 0;
  std::size_t end = 0;
  explicit AddressMatchIterator(std::string_view t) : text(t), end(t.size()) {}
  AddressMatchIterator(std::string_view t, std::size_t from, std::size_t to) : text(t), pos(from), end(to) {}
};

// Twelve hex digits standing between word boundaries, not part of a longer
// separated sequence.
std::optional<AddressSpan> next_bare_mac_match(AddressMatchIterator& it);
std::optional<AddressSpan> next_eui64_match(AddressMatchIterator& it);
std::optional<AddressSpan> next_mac48_match(AddressMatchIterator& it);
std::optional<AddressSpan> next_ipv4_match(AddressMatchIterator& it);

// Neither the character before `start` nor the one at `end` is a letter or a
// digit (alphabetic or numeric); the edges of the text count as standalone.
bool is_standalone_match(std::string_view text, std::size_t start, std::size_t end);

// A separator just outside the match followed (outwards) by a character that
// passes `test`: the match is a piece of a longer sequence.
bool touches_longer_sequence(std::string_view text, std::size_t start, std::size_t end, std::string_view separators,
                             bool (*test)(char32_t));

}  // namespace velisk
