/*
 * Builds the strings under which one original value can be found again. The value goes in
 * unchanged, then collapsed and folded behind a marker, then, when it is exactly one address, in a
 * canonical address form. Each form is worked out from the raw value, so none depends on another.
 */
#include "core/mapping/lookup_keys.h"

#include "core/addresses/address_scan.h"
#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk {
namespace {

// The longest text of one address: an IPv6 address with a dotted tail.
constexpr std::size_t kLongestAddressText = 45;

bool is_ascii_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Every address text is made of hex digits, ':', '-' and '.': a value holding
// anything else (most names and words, from their first byte) is no address,
// and the scan is spared on every such cell.
bool may_be_address(std::string_view t) {
  for (const char c : t)
    if (!is_ascii_hex(c) && c != ':' && c != '-' && c != '.') return false;
  return true;
}

// Stops at the first invalid UTF-8 sequence from either end, so malformed bytes are kept rather
// than trimmed.
std::string_view trim_white_space(std::string_view s) {
  std::size_t a = 0;
  while (a < s.size()) {
    const auto step = text::utf8_step(s, a);
    if (!step.valid || !text::is_white_space(step.c)) break;
    a += step.length;
  }
  std::size_t b = s.size();
  while (b > a) {
    const std::size_t p = text::floor_char_boundary(s, b - 1);
    const auto step = text::utf8_step(s, p);
    if (!step.valid || p + step.length != b || !text::is_white_space(step.c)) break;
    b = p;
  }
  return s.substr(a, b - a);
}

std::string hardware_key(const HardwareAddress& hw) {
  return "mac:" + format_hardware_address(hw.bytes(), true, AddressStyle::Colon);
}

}  // namespace

std::string collapse_whitespace(std::string_view text, bool enabled) {
  if (!enabled) return std::string(text);
  std::string joined;
  joined.reserve(text.size());
  bool ascii = true, gap = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = text::utf8_step(text, pos);
    if (step.valid && text::is_white_space(step.c)) {
      // A gap is only remembered here and written before the next other character, so white space
      // at either end leaves nothing: " A  b " gives "a b".
      gap = !joined.empty();
    } else {
      if (gap) joined.push_back(' ');
      gap = false;
      joined.append(text.substr(pos, step.length));
      ascii = ascii && step.c < 0x80;
    }
    pos += step.length;
  }
  // Full folding can change the length, as ß becomes ss, so only pure ASCII text is folded in
  // place.
  if (!ascii) return text::fold_case(joined);
  text::fold_ascii_run(joined, 0, text::kNoAsciiStop, joined.data());
  return joined;
}

std::optional<std::string> address_key(std::string_view value) {
  const std::string_view t = trim_white_space(value);
  if (t.empty() || t.size() > kLongestAddressText || !may_be_address(t)) return std::nullopt;
  // Twelve bare hex digits are tried as a MAC first: 001a2b3c4d5e gives mac:00:1A:2B:3C:4D:5E. If
  // parse_mac declines, the scan below decides.
  if (t.size() == 12) {
    bool hex = true;
    for (char c : t) hex = hex && is_ascii_hex(c);
    if (hex)
      if (auto hw = parse_mac(t)) return hardware_key(*hw);
  }
  const auto spans = scan_addresses(t, true, true);
  // An address inside a longer text is not enough: the single span must cover all of t.
  if (spans.size() != 1 || spans[0].start != 0 || spans[0].end != t.size()) return std::nullopt;
  const FoundAddress& a = spans[0].address;
  if (a.is_hardware()) return hardware_key(a.hardware);
  return "ip:" + format_ip(a.ip);
}

std::vector<std::string> lookup_keys(std::string_view value) {
  std::vector<std::string> keys;
  keys.reserve(3);
  keys.emplace_back(value);
  std::string collapsed = collapse_whitespace(value, true);
  std::string second;
  second.reserve(collapsed.size() + 1);
  second.push_back('\x01');
  second += collapsed;
  keys.push_back(std::move(second));
  if (auto a = address_key(value)) keys.push_back(std::move(*a));
  return keys;
}

}  // namespace velisk
