#pragma once
// Fake MAC-48, EUI-64, IPv4 and IPv6 addresses derived from the table's seed:
// stable for one table, prefix-preserving for IP addresses, special addresses
// kept. Each new pseudonym is recorded in the table in canonical form; the
// caller writes it into the output in the original's own style.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/addresses/address.h"
#include "core/mapping/mapping_table.h"

namespace velisk {

// What a derivation finds from the seed and the address alone, before the
// table settles it: the first candidate of a hardware address (bytes of the
// address's size), the pseudonym of an IP address. Worked out ahead, on
// another thread, it spares the table's own thread the hashing; the table
// still decides (an address it knows keeps its pseudonym, a candidate it
// issued already is drawn again), so the result is the same.
struct AddressHint {
  bool set = false;
  std::array<std::uint8_t, 16> bytes{};
  // With `hashed`, the slot hashes of the table's look-ups, worked out by a
  // table of the same hash key: of the address in its map and, for a
  // hardware address, of the first candidate in the issued set.
  bool hashed = false;
  std::uint32_t map_hash = 0;
  std::uint32_t used_hash = 0;
};

MacBytes pseudonymize_mac(MappingTable& table, const MacBytes& address, std::string_view original,
                          const AddressHint* hint = nullptr);
Eui64Bytes pseudonymize_eui64(MappingTable& table, const Eui64Bytes& address, std::string_view original,
                              const AddressHint* hint = nullptr);
// An address of the same family.
IpAddress pseudonymize_ip(MappingTable& table, const IpAddress& address, std::string_view original,
                          const AddressHint* hint = nullptr);

// Whether the pseudonym of an address is the address itself whatever the
// seed: the null and broadcast hardware addresses; IPv4's networks 0, 127
// and 255, also mapped into IPv6; IPv6 addresses that begin with a zero
// group. (A table may still know another, and a derived one may by chance
// be the address.)
bool keeps_hardware_address(std::span<const std::uint8_t> bytes);
bool keeps_ipv4(std::uint8_t first_octet);
bool keeps_ip_address(const IpAddress& address);

// The hints of a hardware address and of an IP address. `cache` is any
// table of the same seed; only its IPv4 permutation cache is used.
AddressHint hardware_hint(const Seed& seed, std::span<const std::uint8_t> address);
AddressHint ip_hint(MappingTable& cache, const IpAddress& address);

// The IPv4 permutation alone: records nothing, fills only the permutation cache.
std::array<std::uint8_t, 4> pseudonymize_ipv4(MappingTable& table, const std::array<std::uint8_t, 4>& octets);
std::uint8_t map_ipv4_octet(MappingTable& table, std::size_t position, std::span<const std::uint8_t> prefix,
                            std::uint8_t octet);
// A four-round Feistel network over the segment's two bytes: a permutation of
// the 65,536 values for each position and prefix.
std::uint16_t map_ipv6_segment(const MappingTable& table, std::size_t position, std::span<const std::uint16_t> prefix,
                               std::uint16_t segment);

}  // namespace velisk
