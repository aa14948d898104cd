#include "core/pseudonyms/network_pseudonyms.h"

#include <algorithm>
#include <string>

#include "core/mapping/keyed_derivation.h"
#include "core/memory/thread_owned.h"
#include "core/pseudonyms/octet_table_cache.h"

namespace velisk {
namespace {

// The canonical text of a new pseudonym, written in the thread's buffer: the
// table copies it, so its room serves every entry.
std::string& entry_text() {
  static memory::ThreadOwned<std::string> owned;
  std::string& text = owned.get();
  text.clear();
  return text;
}

template <std::size_t N>
bool all_bytes(const std::array<std::uint8_t, N>& a, std::uint8_t v) {
  return std::all_of(a.begin(), a.end(), [v](std::uint8_t b) { return b == v; });
}

// The MAC-48 and EUI-64 derivation: locally administered, group bit kept,
// retried past broadcast, earlier pseudonyms and the original itself.
// Candidate `c` of a hardware address: locally administered, group bit kept.
void hardware_candidate(const Seed& seed, std::string_view context, const std::uint8_t* a, std::size_t n,
                        std::uint32_t c, std::uint8_t* p) {
  KeyedStream stream(seed, context);
  stream.update(a, n).update_u32_le(c).read(p, n);
  p[0] = static_cast<std::uint8_t>((p[0] & 0xFC) | 0x02 | (a[0] & 0x01));
}

template <std::size_t N, class Map, class Used>
std::array<std::uint8_t, N> pseudonymize_hardware(MappingTable& table, Map& map, Used& used, std::string_view context,
                                                  std::string_view kind, const std::array<std::uint8_t, N>& a,
                                                  std::string_view original, const AddressHint* hint) {
  if (keeps_hardware_address(a)) return a;
  const bool hashed = hint != nullptr && hint->set && hint->hashed;
  const std::uint32_t map_hash = hashed ? hint->map_hash : map.hash(a);
  if (const auto* known = map.find(a, map_hash)) return *known;
  std::array<std::uint8_t, N> p{};
  for (std::uint32_t c = 0;; ++c) {
    if (c == 0 && hint != nullptr && hint->set)
      std::copy_n(hint->bytes.begin(), N, p.begin());
    else
      hardware_candidate(table.seed(), context, a.data(), N, c, p.data());
    // Taken as it is found free: one look-up of the issued set, not two.
    if (all_bytes(p, 0xFF) || p == a) continue;
    if (used.insert(p, c == 0 && hashed ? hint->used_hash : used.hash(p))) break;
  }
  map.insert(a, p, map_hash);
  std::string& text = entry_text();
  append_hardware_address(text, p, true, AddressStyle::Colon);
  table.append_entry(kind, text, original);
  return p;
}

}  // namespace

MacBytes pseudonymize_mac(MappingTable& table, const MacBytes& address, std::string_view original,
                          const AddressHint* hint) {
  return pseudonymize_hardware<6>(table, table.mac_map(), table.mac_used(), "mac", "mac", address, original, hint);
}

Eui64Bytes pseudonymize_eui64(MappingTable& table, const Eui64Bytes& address, std::string_view original,
                              const AddressHint* hint) {
  return pseudonymize_hardware<8>(table, table.eui64_map(), table.eui64_used(), "eui64", "eui64", address, original,
                                  hint);
}

bool keeps_hardware_address(std::span<const std::uint8_t> bytes) {
  const auto all = [&](std::uint8_t v) {
    return std::all_of(bytes.begin(), bytes.end(), [v](std::uint8_t b) { return b == v; });
  };
  return all(0x00) || all(0xFF);
}

bool keeps_ipv4(std::uint8_t first_octet) { return first_octet == 0 || first_octet == 127 || first_octet == 255; }

AddressHint hardware_hint(const Seed& seed, std::span<const std::uint8_t> address) {
  AddressHint hint;
  if (address.size() != 6 && address.size() != 8) return hint;
  hardware_candidate(seed, address.size() == 6 ? "mac" : "eui64", address.data(), address.size(), 0, hint.bytes.data());
  hint.set = true;
  return hint;
}

std::uint8_t map_ipv4_octet(MappingTable& table, std::size_t position, std::span<const std::uint8_t> prefix,
                            std::uint8_t octet) {
  if (keeps_octet(position, octet)) return octet;
  const std::uint32_t key = octet_table_key(position, prefix);
  if (const auto* t = table.find_ip4_permutation(key)) return (*t)[octet];
  return table.store_ip4_permutation(key, build_octet_table(table.seed(), position, prefix))[octet];
}

namespace {

// The permutation of an address's four octets, each through `map` (position,
// original octets before it, octet).
template <class MapOctet>
std::array<std::uint8_t, 4> permute_ipv4(const std::array<std::uint8_t, 4>& o, MapOctet&& map) {
  if (keeps_ipv4(o[0])) return o;
  std::array<std::uint8_t, 4> r;
  for (std::size_t i = 0; i < 4; ++i) r[i] = map(i, std::span(o.data(), i), o[i]);
  return r;
}

}  // namespace

std::array<std::uint8_t, 4> pseudonymize_ipv4(MappingTable& table, const std::array<std::uint8_t, 4>& o) {
  return permute_ipv4(o, [&](std::size_t i, std::span<const std::uint8_t> prefix, std::uint8_t v) {
    return map_ipv4_octet(table, i, prefix, v);
  });
}

std::uint16_t map_ipv6_segment(const MappingTable& table, std::size_t position, std::span<const std::uint16_t> prefix,
                               std::uint16_t segment) {
  std::uint8_t d[1 + 2 * 7];
  d[0] = static_cast<std::uint8_t>(position);
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    d[1 + 2 * i] = static_cast<std::uint8_t>(prefix[i] >> 8);
    d[2 + 2 * i] = static_cast<std::uint8_t>(prefix[i] & 0xFF);
  }
  const std::size_t d_len = 1 + 2 * prefix.size();
  std::uint8_t l = static_cast<std::uint8_t>(segment >> 8);
  std::uint8_t r = static_cast<std::uint8_t>(segment & 0xFF);
  for (std::uint8_t round = 0; round < 4; ++round) {
    KeyedStream stream(table.seed(), "ip6");
    std::uint8_t f;
    stream.update(d, d_len).update_byte(round).update_byte(r).read(&f, 1);
    const std::uint8_t next_r = static_cast<std::uint8_t>(l ^ f);
    l = r;
    r = next_r;
  }
  return static_cast<std::uint16_t>((l << 8) | r);
}

namespace {

// ::ffff:a.b.c.d
bool is_mapped_ipv4(const IpAddress& a) {
  const auto& b = a.storage;
  return a.v6 && std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) && b[10] == 0xFF &&
         b[11] == 0xFF;
}

// The pseudonym of an IP address from the seed alone, its IPv4 octets
// through `ipv4` (octets -> octets).
template <class PermuteIpv4>
IpAddress derive_ip(const MappingTable& table, const IpAddress& a, PermuteIpv4&& ipv4) {
  IpAddress p = a;
  const auto& b = a.storage;
  if (!a.v6) {
    const auto r = ipv4(std::array<std::uint8_t, 4>{b[0], b[1], b[2], b[3]});
    p = IpAddress::v4_of(r[0], r[1], r[2], r[3]);
  } else {
    std::array<std::uint16_t, 8> s;
    for (std::size_t i = 0; i < 8; ++i) s[i] = a.segment(i);
    if (is_mapped_ipv4(a)) {
      const auto r = ipv4(std::array<std::uint8_t, 4>{b[12], b[13], b[14], b[15]});
      std::copy(r.begin(), r.end(), p.storage.begin() + 12);
    } else if (s[0] != 0) {
      for (std::size_t i = 0; i < 8; ++i) {
        std::uint16_t v = map_ipv6_segment(table, i, std::span(s.data(), i), s[i]);
        // A pseudonym never starts with a zero segment: map zero itself instead.
        if (i == 0 && v == 0) v = map_ipv6_segment(table, 0, {}, 0);
        p.storage[2 * i] = static_cast<std::uint8_t>(v >> 8);
        p.storage[2 * i + 1] = static_cast<std::uint8_t>(v & 0xFF);
      }
    }
  }
  return p;
}

}  // namespace

bool keeps_ip_address(const IpAddress& a) {
  if (!a.v6) return keeps_ipv4(a.storage[0]);
  if (is_mapped_ipv4(a)) return keeps_ipv4(a.storage[12]);
  return a.storage[0] == 0 && a.storage[1] == 0;
}

AddressHint ip_hint(MappingTable& cache, const IpAddress& address) {
  AddressHint hint;
  // Hints are worked out on many threads at once: their octet tables are
  // shared, not built again in a cache of each thread's.
  OctetTableCache& shared = OctetTableCache::for_this_thread(cache.seed());
  const auto& b = address.storage;
  if (!address.v6)
    shared.prefetch(3, std::span(b.data(), 3));
  else if (is_mapped_ipv4(address))
    shared.prefetch(3, std::span(b.data() + 12, 3));
  hint.bytes = derive_ip(cache, address, [&](const std::array<std::uint8_t, 4>& o) {
                 return permute_ipv4(o, [&](std::size_t i, std::span<const std::uint8_t> prefix, std::uint8_t v) {
                   return shared.map(i, prefix, v);
                 });
               }).storage;
  hint.set = true;
  return hint;
}

IpAddress pseudonymize_ip(MappingTable& table, const IpAddress& a, std::string_view original, const AddressHint* hint) {
  const std::uint32_t map_hash = hint != nullptr && hint->hashed ? hint->map_hash : table.ip_map().hash(a);
  if (const auto* known = table.ip_map().find(a, map_hash)) return *known;
  IpAddress p = a;
  // Without a hint, derived as one: the shared octet tables are found in one
  // probe, the last octet's slot fetched ahead.
  p.storage = hint != nullptr && hint->set ? hint->bytes : ip_hint(table, a).bytes;
  if (p == a) return a;
  table.ip_map().insert(a, p, map_hash);
  std::string& text = entry_text();
  append_ip(text, p, false);
  table.append_entry("ip", text, original);
  return p;
}

}  // namespace velisk
