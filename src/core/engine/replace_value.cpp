/*
 * Turns one value into its replacement, choosing the way by the mode's variant. The address modes
 * scan the value and splice a pseudonym over each address found; random looks the value up in the
 * table, then draws keyed candidates until one is unused; numbering hands its key to the shared
 * counter code; the remaining modes leave the table alone. Address work can also be staged:
 * address_hint computes the derivation and slot hashes, prefetch_address_pseudonym warms those
 * slots, and append_address_pseudonym then takes the same hint.
 */
#include "core/engine/replace_value.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/addresses/address_scan.h"
#include "core/engine/address_hints.h"
#include "core/engine/numbering.h"
#include "core/mapping/lookup_keys.h"
#include "core/memory/thread_owned.h"
#include "core/pseudonyms/network_pseudonyms.h"
#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::engine {
namespace {

// Gathers the call operators of several lambdas in one object, so std::visit picks one by the type
// of the mode held. A mode type without a matching lambda stops the build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

struct Alphabet {
  std::string_view kind;
  std::string_view letters;
};

Alphabet alphabet_of(config::Charset charset) {
  switch (charset) {
    case config::Charset::letters: return {"rand:lettres", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    case config::Charset::alnum: return {"rand:alphanum", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
    // Digits leave the switch for the return below, which gives every path a result.
    case config::Charset::digits: break;
  }
  return {"rand:chiffres", "0123456789"};
}

// Unicode scalar values; a damaged byte sequence counts as one.
std::size_t char_count(std::string_view value) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < value.size(); ++n) pos += text::utf8_step(value, pos).length;
  return n;
}

// Candidates are drawn from the keyed stream of (kind, key, attempt); every
// hundred failed attempts make them one character longer, so one is always free.
std::string random_replacement(MappingTable& table, config::Charset charset, std::string_view value, bool normalize) {
  // The kind names both the table group and the stream, so each charset keeps its own replacements
  // for the same value.
  const Alphabet alphabet = alphabet_of(charset);
  const ValueKeys keys(value, normalize);
  const TableGroup* known = table.find_group(alphabet.kind);
  if (known)
    if (auto found = known->by_value.find(keys.key())) return std::string(*found);

  // An empty value still gets one character; with length zero the first hundred candidates would
  // all be empty and equal to it.
  const std::size_t n = std::max<std::size_t>(char_count(value), 1);
  const auto size = static_cast<std::uint8_t>(alphabet.letters.size());
  std::string candidate;
  for (std::uint32_t attempt = 0;; ++attempt) {
    // Attempts 0 to 99 keep the value's length, 100 to 199 add one character. A three-digit value
    // has only 1,000 candidates of its own length, so growth is what ends the loop once they are
    // used up.
    candidate.resize(n + attempt / 100);
    // The stream starts afresh for each attempt, so a candidate depends only on seed, kind, key
    // and attempt number, not on earlier draws.
    KeyedStream stream(table.seed(), alphabet.kind);
    stream.update(keys.key().data(), keys.key().size()).update_u32_le(attempt);
    auto* bytes = reinterpret_cast<std::uint8_t*>(candidate.data());
    stream.read(bytes, candidate.size());
    // The remainder maps a byte to a letter: with 26 letters, byte 200 gives index 18, an S.
    for (char& c : candidate) c = alphabet.letters[static_cast<std::uint8_t>(c) % size];
    // A replacement may neither equal the value itself nor repeat one already issued in this
    // group.
    if (candidate != value && !(known && known->used.contains(candidate))) break;
  }

  TableGroup& group = table.group(alphabet.kind);
  group.used.insert(candidate);
  keys.index(group, candidate);
  table.append_entry(alphabet.kind, candidate, value);
  return candidate;
}

std::optional<std::string> fake_mac(std::string_view value, MappingTable& table) {
  if (auto r = replace_address_value(value, true, false, table)) return r;
  // A cell of twelve bare hex digits, which the scan leaves to whole values.
  if (!is_bare_mac(value)) return std::nullopt;
  // Dereferenced without a test of its own: this relies on is_bare_mac accepting only what
  // parse_mac can read.
  const auto hw = parse_mac(value);
  MacBytes a;
  std::copy_n(hw->storage.begin(), a.size(), a.begin());
  const MacBytes p = pseudonymize_mac(table, a, value);
  return format_hardware_address(p, hw->upper, AddressStyle::Bare);
}

// Keeps white space and writes one mask character for each other character: "ab c" with "*#" gives
// "** *", since only the first character of `ch` counts. A damaged sequence is masked too, never
// copied.
std::string mask(std::string_view value, std::string_view ch) {
  const std::string_view mask_char = ch.empty() ? std::string_view("X") : ch.substr(0, text::utf8_step(ch, 0).length);
  std::string out;
  out.reserve(value.size());
  for (std::size_t pos = 0; pos < value.size();) {
    const auto step = text::utf8_step(value, pos);
    if (step.valid && text::is_white_space(step.c))
      out.append(value.substr(pos, step.length));
    else
      out.append(mask_char);
    pos += step.length;
  }
  return out;
}

}  // namespace

void append_address_pseudonym(std::string& out, const AddressSpan& span, std::string_view original, MappingTable& table,
                              const AddressHint* hint) {
  // The pseudonym is derived from the parsed address, while its spelling follows the case and
  // style the scan noted; `original` serves only the table's record.
  const FoundAddress& a = span.address;
  switch (a.kind) {
    case AddressKind::Mac: {
      MacBytes b;
      std::copy_n(a.hardware.storage.begin(), b.size(), b.begin());
      append_hardware_address(out, pseudonymize_mac(table, b, original, hint), a.hardware.upper, a.hardware.style);
      return;
    }
    case AddressKind::Eui64: {
      Eui64Bytes b;
      std::copy_n(a.hardware.storage.begin(), b.size(), b.begin());
      append_hardware_address(out, pseudonymize_eui64(table, b, original, hint), a.hardware.upper, a.hardware.style);
      return;
    }
    case AddressKind::Ipv4:
    case AddressKind::Ipv6: append_ip(out, pseudonymize_ip(table, a.ip, original, hint), a.ip_upper); return;
  }
}

namespace {

// The hardware maps are keyed by arrays of exactly 6 or 8 bytes, so the prefix is cut out of the
// longer or equal storage before hashing.
template <std::size_t N, std::size_t M>
std::array<std::uint8_t, N> first_bytes(const std::array<std::uint8_t, M>& b) {
  static_assert(N <= M);
  std::array<std::uint8_t, N> out;
  std::copy_n(b.begin(), N, out.begin());
  return out;
}

}  // namespace

// The hashes are made with the maps of `cache` but prefetch_address_pseudonym applies them to the
// table it is given, so both tables must hash alike.
AddressHint address_hint(const AddressSpan& span, MappingTable& cache) {
  const FoundAddress& a = span.address;
  AddressHint hint;
  switch (a.kind) {
    case AddressKind::Mac:
    case AddressKind::Eui64:
      hint = hardware_hint(cache.seed(), a.hardware.bytes());
      // Without derived bytes there is nothing to hash for the used set, so the hint goes back
      // before the hashes are filled in.
      if (!hint.set) return hint;
      if (a.kind == AddressKind::Mac) {
        hint.map_hash = cache.mac_map().hash(first_bytes<6>(a.hardware.storage));
        // The map is looked up by the original address, the used set by the derived one, hence two
        // hashes from different bytes.
        hint.used_hash = cache.mac_used().hash(first_bytes<6>(hint.bytes));
      } else {
        hint.map_hash = cache.eui64_map().hash(first_bytes<8>(a.hardware.storage));
        hint.used_hash = cache.eui64_used().hash(first_bytes<8>(hint.bytes));
      }
      break;
    case AddressKind::Ipv4:
    case AddressKind::Ipv6:
      hint = ip_hint(cache, a.ip);
      hint.map_hash = cache.ip_map().hash(a.ip);
      break;
  }
  // Set last, when the hashes are in place: prefetch_address_pseudonym does nothing without it.
  hint.hashed = true;
  return hint;
}

void prefetch_address_pseudonym(const AddressSpan& span, const MappingTable& table, const AddressHint& hint) {
  if (!hint.hashed) return;
  switch (span.address.kind) {
    case AddressKind::Mac:
      table.mac_map().prefetch(hint.map_hash);
      table.mac_used().prefetch(hint.used_hash);
      return;
    case AddressKind::Eui64:
      table.eui64_map().prefetch(hint.map_hash);
      table.eui64_used().prefetch(hint.used_hash);
      return;
    case AddressKind::Ipv4:
    case AddressKind::Ipv6: table.ip_map().prefetch(hint.map_hash); return;
  }
}

std::string normalize_value(std::string_view value, bool normalize) {
  if (!normalize) return std::string(value);
  std::string key;
  assign_normalized(key, value);
  return key;
}

void assign_normalized(std::string& key, std::string_view value) {
  key.clear();
  key.reserve(value.size() + 1);
  // The mark keeps a normalized key apart from the plain key of ordinary text.
  key.push_back('\x01');
  if (!text::is_ascii(value)) {
    key += collapse_whitespace(value, true);
    return;
  }
  // Every new cell of a normalized column comes here: ASCII text is collapsed
  // in one pass, its white space being tab to CR and space, and folding
  // changing A-Z alone.
  bool gap = false;
  // A space is written only when a further character follows, and none is noted while the key
  // holds just the mark. So "  Foo \t Bar " becomes the mark followed by "foo bar", with both ends
  // trimmed.
  for (const char c : value) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      gap = key.size() > 1;
      continue;
    }
    if (gap) key.push_back(' ');
    gap = false;
    key.push_back(text::fold_ascii_char(static_cast<unsigned char>(c)));
  }
}

std::string_view random_kind(config::Charset charset) { return alphabet_of(charset).kind; }

bool mode_eq(const config::Mode& a, const config::Mode& b) { return a == b; }

std::optional<std::string> replace_address_value(std::string_view value, bool want_hardware, bool want_ip,
                                                 MappingTable& table) {
  // Every cell of an address column comes here: the scan's room is the thread's.
  struct Room {
    AddressScanScratch scan;
    std::vector<AddressSpan> spans;
  };
  static memory::ThreadOwned<Room> owned;
  Room& room = owned.get();
  std::vector<AddressSpan>& spans = room.spans;
  // The room outlives the call and still holds the spans of the thread's previous value.
  spans.clear();
  if (want_hardware && want_ip) {
    spans = scan_addresses(value, true, true);
  } else {
    // At most one family is wanted here, so the two lists never point to the same vector.
    scan_addresses_apart(value, want_hardware ? &spans : nullptr, want_ip ? &spans : nullptr, room.scan);
  }
  if (spans.empty()) return std::nullopt;
  std::string out;
  out.reserve(value.size() + 8);
  std::size_t copied = 0;
  for (const AddressSpan& span : spans) {
    out.append(value.substr(copied, span.start - copied));
    append_address_pseudonym(out, span, value.substr(span.start, span.end - span.start), table);
    copied = span.end;
  }
  out.append(value.substr(copied));
  return out;
}

// Only numbering and random use `normalize`, since they key the table by text; the address modes
// look up parsed addresses. Clear returns an empty string, which differs from the absent result of
// delete.
std::optional<std::string> replace_value(const config::Mode& mode, std::string_view value, MappingTable& table,
                                         bool normalize) {
  return std::visit(Overloaded{
                        [&](const config::ModeNumbering& m) -> std::optional<std::string> {
                          return next_numbered_replacement(table, m.text, m.start, ValueKeys(value, normalize));
                        },
                        [&](const config::ModeFakeMac&) { return fake_mac(value, table); },
                        [&](const config::ModeFakeIp&) { return replace_address_value(value, false, true, table); },
                        [&](const config::ModeRandom& m) -> std::optional<std::string> {
                          return random_replacement(table, m.charset, value, normalize);
                        },
                        [&](const config::ModeMask& m) -> std::optional<std::string> { return mask(value, m.ch); },
                        [&](const config::ModeFixed& m) -> std::optional<std::string> { return m.value; },
                        [&](const config::ModeClear&) -> std::optional<std::string> { return std::string(); },
                        [&](const config::ModeDelete&) -> std::optional<std::string> { return std::nullopt; },
                    },
                    mode);
}

}  // namespace velisk::engine
