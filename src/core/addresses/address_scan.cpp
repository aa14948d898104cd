#include "core/addresses/address_scan.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk {
namespace {

AddressSpan hardware_span(std::size_t start, std::size_t end, AddressKind kind, const HardwareAddress& hw) {
  AddressSpan span{start, end, {}};
  span.address.kind = kind;
  span.address.hardware = hw;
  return span;
}

AddressSpan ip_span(std::size_t start, std::size_t end, AddressKind kind, const IpAddress& ip) {
  AddressSpan span{start, end, {}};
  span.address.kind = kind;
  span.address.ip = ip;
  return span;
}

enum : std::uint8_t { kHex = 1, kDigit = 2, kColon = 4, kDash = 8, kDot = 16 };
// Characters that can appear in any address pattern: hex digits, ':', '-', '.'.
constexpr std::uint8_t kAddressChar = kHex | kColon | kDash | kDot;

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = kHex | kDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = kHex;
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = kHex;
  t[':'] = kColon;
  t['-'] = kDash;
  t['.'] = kDot;
  return t;
}
constexpr auto kClasses = make_classes();

inline std::uint8_t cls(std::string_view s, std::size_t i) { return kClasses[static_cast<unsigned char>(s[i])]; }
inline bool is_hex_at(std::string_view s, std::size_t i) { return (cls(s, i) & kHex) != 0; }
inline bool is_digit_at(std::string_view s, std::size_t i) { return (cls(s, i) & kDigit) != 0; }

bool ascii_hex_test(char32_t c) { return c < 0x80 && (kClasses[c] & kHex) != 0; }
bool ascii_digit_test(char32_t c) { return c >= '0' && c <= '9'; }

bool is_letter_or_digit(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return text::is_alphabetic(c) || text::is_numeric(c);
}

// The word characters of the Unicode word boundary: Alphabetic, marks,
// decimal digits, connector punctuation and the two joiners.
bool is_boundary_word_char(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
  if (c == 0x200C || c == 0x200D) return true;
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const auto mask = U_GET_GC_MASK(u);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// The character that ends at `pos` and the one that begins there; absent at
// the edges. Damaged bytes read as U+FFFD, so neither can step out of bounds.
std::optional<char32_t> char_before(std::string_view s, std::size_t pos) {
  if (pos == 0) return std::nullopt;
  const auto b = static_cast<unsigned char>(s[pos - 1]);
  if (b < 0x80) return b;
  const std::size_t start = text::floor_char_boundary(s, pos - 1);
  const auto step = text::utf8_step(s, start);
  if (start + step.length != pos) return text::kReplacementChar;
  return step.c;
}
std::optional<char32_t> char_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return std::nullopt;
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return b;
  return text::utf8_step(s, pos).c;
}

bool letter_or_digit_before(std::string_view s, std::size_t pos) {
  const auto c = char_before(s, pos);
  return c && is_letter_or_digit(*c);
}
bool letter_or_digit_at(std::string_view s, std::size_t pos) {
  const auto c = char_at(s, pos);
  return c && is_letter_or_digit(*c);
}

// ---- the hardware patterns, each alternative tried in its written order ----

// hh(sep hh){pairs-1}
std::size_t match_pairs(std::string_view s, std::size_t p, std::size_t limit, std::uint8_t sep, std::size_t pairs) {
  const std::size_t len = 3 * pairs - 1;
  if (limit - p < len) return 0;
  for (std::size_t k = 0; k < pairs; ++k) {
    const std::size_t q = p + 3 * k;
    if (k > 0 && cls(s, q - 1) != sep) return 0;
    if (!is_hex_at(s, q) || !is_hex_at(s, q + 1)) return 0;
  }
  return len;
}

// hhhh(.hhhh){groups-1}
std::size_t match_quads(std::string_view s, std::size_t p, std::size_t limit, std::size_t groups) {
  const std::size_t len = 5 * groups - 1;
  if (limit - p < len) return 0;
  for (std::size_t k = 0; k < groups; ++k) {
    const std::size_t q = p + 5 * k;
    if (k > 0 && cls(s, q - 1) != kDot) return 0;
    for (std::size_t i = 0; i < 4; ++i)
      if (!is_hex_at(s, q + i)) return 0;
  }
  return len;
}

std::size_t match_hardware(std::string_view s, std::size_t p, std::size_t limit, bool eui64) {
  const std::size_t pairs = eui64 ? 8 : 6;
  if (std::size_t n = match_pairs(s, p, limit, kColon, pairs)) return n;
  if (std::size_t n = match_pairs(s, p, limit, kDash, pairs)) return n;
  return match_quads(s, p, limit, pairs / 2);
}

std::optional<AddressSpan> next_hardware_match(AddressMatchIterator& it, bool eui64) {
  const std::string_view s = it.text;
  std::size_t p = it.pos;
  // The shortest form is the dotted one: hhhh.hhhh.hhhh(.hhhh).
  const std::size_t shortest = eui64 ? 19 : 14;
  while (p < it.end && it.end - p >= shortest) {
    if (!is_hex_at(s, p)) {
      ++p;
      continue;
    }
    const std::size_t n = match_hardware(s, p, it.end, eui64);
    if (n == 0) {
      ++p;
      continue;
    }
    const std::size_t start = p, end = p + n;
    p = end;
    if (!is_standalone_match(s, start, end)) continue;
    if (touches_longer_sequence(s, start, end, ":-.", ascii_hex_test)) continue;
    const std::string_view t = s.substr(start, n);
    auto hw = eui64 ? parse_eui64(t) : parse_mac(t);
    if (!hw) continue;
    it.pos = p;
    return hardware_span(start, end, eui64 ? AddressKind::Eui64 : AddressKind::Mac, *hw);
  }
  it.pos = it.end;
  return std::nullopt;
}

// ---- the IPv4 pattern: four octets, each (25[0-5]|2[0-4][0-9]|[01]?[0-9]{1,2}) ----

// The lengths an octet may take at `p`, in the order the alternatives give them.
int octet_lengths(std::string_view s, std::size_t p, std::size_t limit, std::size_t out[4]) {
  int n = 0;
  auto add = [&](std::size_t len) {
    for (int i = 0; i < n; ++i)
      if (out[i] == len) return;
    out[n++] = len;
  };
  auto at = [&](std::size_t i) -> char { return p + i < limit ? s[p + i] : '\0'; };
  auto digit = [&](std::size_t i) { return at(i) >= '0' && at(i) <= '9'; };
  if (at(0) == '2' && at(1) == '5' && at(2) >= '0' && at(2) <= '5') add(3);
  if (at(0) == '2' && at(1) >= '0' && at(1) <= '4' && digit(2)) add(3);
  if (at(0) == '0' || at(0) == '1') {
    if (digit(1)) {
      if (digit(2)) add(3);
      add(2);
    }
  }
  if (digit(0)) {
    if (digit(1)) add(2);
    add(1);
  }
  return n;
}

// End of the IPv4 pattern match that starts at `p`, or 0.
std::size_t match_ipv4_from(std::string_view s, std::size_t p, std::size_t limit, int octet) {
  std::size_t lens[4];
  const int n = octet_lengths(s, p, limit, lens);
  for (int i = 0; i < n; ++i) {
    const std::size_t q = p + lens[i];
    if (octet == 3) return q;
    if (q < limit && s[q] == '.') {
      if (std::size_t e = match_ipv4_from(s, q + 1, limit, octet + 1)) return e;
    }
  }
  return 0;
}

// ---- IPv6 ----

inline bool is_ipv6_run_char(std::string_view s, std::size_t i) { return (cls(s, i) & (kHex | kColon | kDot)) != 0; }

// The longest IPv6 text: six groups and a dotted quad.
constexpr std::size_t kMaxIpv6Text = 45;

// A last character that the IPv6 scan drops to try a shorter candidate: '.',
// or a ':' not preceded by another.
inline bool is_dropped_end(std::string_view s, std::size_t start, std::size_t end) {
  const char last = s[end - 1];
  return last == '.' || (last == ':' && (end - start == 1 || s[end - 2] != ':'));
}

// The IPv6 address of one run of hex digits, ':' and '.', appended to `out`.
void scan_ipv6_run(std::string_view s, std::size_t r0, std::size_t r1, std::vector<AddressSpan>& out) {
  std::size_t colons = 0;
  bool gap = false;  // a "::"
  for (std::size_t i = r0; i < r1; ++i) {
    if (s[i] != ':') continue;
    ++colons;
    gap = gap || (i > r0 && s[i - 1] == ':');
  }
  if (colons < 2) return;
  // Without "::" an address writes six groups and a dotted tail, or eight
  // groups: six ':' at least (the run of a MAC-48 has five).
  if (!gap && colons < 6) return;
  if (letter_or_digit_at(s, r1)) return;

  // Dropping trailing characters goes through every end from r1 down to
  // `last_end`, whatever the candidate's start.
  std::size_t last_end = r1;
  while (last_end - r0 > 2 && is_dropped_end(s, r0, last_end)) --last_end;

  std::size_t w = r0;
  while (true) {
    if (colons < 2) return;
    // No IPv6 text begins with '.'.
    if (s[w] != '.' && !(w == r0 && letter_or_digit_before(s, w))) {
      // Ends too far from w for any address are passed over at once: walking
      // them would make a long run of trailing dots quadratic.
      for (std::size_t e = std::min(r1, w + kMaxIpv6Text); e >= last_end && e > w; --e) {
        // A candidate of two characters or fewer is not shortened.
        if (e < r1 && e + 1 - w <= 2) break;
        // Nor does an IPv6 text end with a dropped character.
        if (is_dropped_end(s, w, e)) continue;
        if (auto ip = parse_ipv6_text(s.substr(w, e - w))) {
          AddressSpan span = ip_span(w, e, AddressKind::Ipv6, *ip);
          for (std::size_t i = w; i < e; ++i)
            if (s[i] >= 'A' && s[i] <= 'Z') span.address.ip_upper = true;
          out.push_back(span);
          return;
        }
      }
    }
    // Just after the next single ':', or after the first ':' of ":::": a
    // label's colon before an address that opens with "::" (v:::1), which
    // the address written there may well do.
    std::size_t p = w + 1;
    for (; p < r1; ++p) {
      if (s[p - 1] != ':' || (p - 1 != w && s[p - 2] == ':')) continue;
      if (s[p] != ':') break;
      if (p + 1 < r1 && s[p + 1] == ':' && (p + 2 >= r1 || s[p + 2] != ':')) break;
    }
    if (p >= r1) return;
    for (std::size_t i = w; i < p; ++i) colons -= s[i] == ':';
    w = p;
  }
}

using ScanBuffers = AddressScanScratch;

// Adds to the accepted spans (sorted by start, disjoint) each candidate, taken
// in start order, that overlaps none accepted before it, and keeps them sorted.
// One merge: checking each candidate against every accepted span would make a
// run that holds many addresses quadratic.
void accept_candidates(ScanBuffers& buf) {
  if (buf.candidates.empty()) return;
  const auto& accepted = buf.accepted;
  auto& merged = buf.merged;
  merged.clear();
  std::size_t i = 0;
  for (const auto& c : buf.candidates) {
    // An accepted span that ends before c ends before every later candidate.
    while (i < accepted.size() && accepted[i].end <= c.start) merged.push_back(accepted[i++]);
    if (i < accepted.size() && accepted[i].start < c.end) continue;
    // Of the spans taken so far, only the last can reach past c's start.
    if (!merged.empty() && c.start < merged.back().end) continue;
    merged.push_back(c);
  }
  merged.insert(merged.end(), accepted.begin() + static_cast<std::ptrdiff_t>(i), accepted.end());
  buf.accepted.swap(merged);
}

// Every match of every address pattern consists of address characters only,
// so the scan is done one maximal run of them at a time: runs that cannot hold
// an address by their counts are passed over without looking at them again.
// The hardware spans go to `hardware_out` and the IP spans to `ip_out`; when
// both are one vector, an IP address overlapping a hardware one is dropped.
void scan_window(std::string_view s, std::size_t a, std::size_t b, std::size_t colons, std::size_t dashes,
                 std::size_t dots, ScanBuffers& buf, std::vector<AddressSpan>* hardware_out,
                 std::vector<AddressSpan>* ip_out) {
  const std::size_t len = b - a;
  buf.accepted.clear();
  if (hardware_out != nullptr && len >= 14 && (colons >= 5 || dashes >= 5 || dots >= 2)) {
    auto& cands = buf.candidates;
    cands.clear();
    AddressMatchIterator eui(s, a, b);
    while (auto m = next_eui64_match(eui)) cands.push_back(*m);
    AddressMatchIterator mac(s, a, b);
    while (auto m = next_mac48_match(mac)) cands.push_back(*m);
    // Most windows hold one address: a sorted list is left as it is, without
    // the buffer a stable sort takes.
    const auto by_start = [](const AddressSpan& x, const AddressSpan& y) { return x.start < y.start; };
    if (!std::is_sorted(cands.begin(), cands.end(), by_start)) std::stable_sort(cands.begin(), cands.end(), by_start);
    accept_candidates(buf);
    if (hardware_out != ip_out) {
      hardware_out->insert(hardware_out->end(), buf.accepted.begin(), buf.accepted.end());
      buf.accepted.clear();
    }
  }
  if (ip_out != nullptr) {
    if (colons >= 2) {
      std::vector<AddressSpan>& v6 = buf.candidates;
      v6.clear();
      for (std::size_t p = a; p < b;) {
        if (!is_ipv6_run_char(s, p)) {
          ++p;
          continue;
        }
        const std::size_t r0 = p;
        while (p < b && is_ipv6_run_char(s, p)) ++p;
        scan_ipv6_run(s, r0, p, v6);
      }
      accept_candidates(buf);
    }
    if (dots >= 3 && len >= 7) {
      auto& v4 = buf.candidates;
      v4.clear();
      AddressMatchIterator it(s, a, b);
      while (auto m = next_ipv4_match(it)) v4.push_back(*m);
      accept_candidates(buf);
    }
  }
  std::vector<AddressSpan>* out = ip_out != nullptr ? ip_out : hardware_out;
  out->insert(out->end(), buf.accepted.begin(), buf.accepted.end());
}

// The first ':', '-' or '.' at or after `from`, or the text's size.
std::size_t find_separator(std::string_view s, std::size_t from) {
  const std::size_t n = s.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i colon = _mm_set1_epi8(':'), dash = _mm_set1_epi8('-'), dot = _mm_set1_epi8('.');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, dash)), _mm_cmpeq_epi8(v, dot));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i)
    if (cls(s, i) & (kColon | kDash | kDot)) return i;
  return n;
}

}  // namespace

bool is_standalone_match(std::string_view text, std::size_t start, std::size_t end) {
  return !letter_or_digit_before(text, start) && !letter_or_digit_at(text, end);
}

bool touches_longer_sequence(std::string_view text, std::size_t start, std::size_t end, std::string_view separators,
                             bool (*test)(char32_t)) {
  // Separators and the tested characters are ASCII: a byte comparison suffices,
  // since no byte of a longer character is below 0x80.
  auto is_sep = [&](char c) { return separators.find(c) != std::string_view::npos; };
  auto passes = [&](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && test(b);
  };
  if (start >= 2 && is_sep(text[start - 1]) && passes(text[start - 2])) return true;
  if (end + 1 < text.size() && is_sep(text[end]) && passes(text[end + 1])) return true;
  return false;
}

std::optional<AddressSpan> next_eui64_match(AddressMatchIterator& it) { return next_hardware_match(it, true); }
std::optional<AddressSpan> next_mac48_match(AddressMatchIterator& it) { return next_hardware_match(it, false); }

std::optional<AddressSpan> next_ipv4_match(AddressMatchIterator& it) {
  const std::string_view s = it.text;
  std::size_t p = it.pos;
  while (p < it.end) {
    if (!is_digit_at(s, p)) {
      ++p;
      continue;
    }
    const std::size_t end = match_ipv4_from(s, p, it.end, 0);
    if (end == 0) {
      ++p;
      continue;
    }
    const std::size_t start = p;
    p = end;
    if (!is_standalone_match(s, start, end)) continue;
    if (touches_longer_sequence(s, start, end, ".", ascii_digit_test)) continue;
    auto ip = parse_ip(s.substr(start, end - start));
    if (!ip) continue;
    it.pos = p;
    return ip_span(start, end, AddressKind::Ipv4, *ip);
  }
  it.pos = it.end;
  return std::nullopt;
}

std::optional<AddressSpan> next_bare_mac_match(AddressMatchIterator& it) {
  const std::string_view s = it.text;
  std::size_t p = it.pos;
  while (p < it.end) {
    if (!is_hex_at(s, p)) {
      ++p;
      continue;
    }
    const std::size_t r0 = p;
    while (p < it.end && is_hex_at(s, p)) ++p;
    // Inside a run of hex digits no word boundary falls: only a run of exactly
    // twelve, bounded by non-word characters, matches.
    if (p - r0 != 12) continue;
    const auto before = char_before(s, r0);
    const auto after = char_at(s, p);
    if ((before && is_boundary_word_char(*before)) || (after && is_boundary_word_char(*after))) continue;
    if (touches_longer_sequence(s, r0, p, ":-.", ascii_hex_test)) continue;
    auto hw = parse_mac(s.substr(r0, 12));
    if (!hw) continue;
    it.pos = p;
    return hardware_span(r0, p, AddressKind::Mac, *hw);
  }
  it.pos = it.end;
  return std::nullopt;
}

namespace {

void scan_runs(std::string_view text, ScanBuffers& buf, std::vector<AddressSpan>* hardware_out,
               std::vector<AddressSpan>* ip_out, LiveCheck* check = nullptr) {
  const std::size_t n = text.size();
  std::size_t p = 0;
  // Every address holds a ':', '-' or '.': jump from one such separator to
  // the next and look only at the run of address characters around it.
  while (p < n) {
    const std::size_t sep = find_separator(text, p);
    if (sep >= n || (check != nullptr && !check->at(sep))) break;
    std::size_t a = sep;
    while (a > p && (cls(text, a - 1) & kAddressChar) != 0) --a;
    std::size_t b = sep;
    std::size_t colons = 0, dashes = 0, dots = 0;
    for (std::size_t i = a; i < n; ++i) {
      const std::uint8_t c = cls(text, i);
      if ((c & kAddressChar) == 0) break;
      colons += (c & kColon) != 0;
      dashes += (c & kDash) != 0;
      dots += (c & kDot) != 0;
      b = i + 1;
    }
    p = b;
    if (b - a < 2 || (colons < 2 && dots < 2 && dashes < 5)) continue;
    scan_window(text, a, b, colons, dashes, dots, buf, hardware_out, ip_out);
  }
}

}  // namespace

std::vector<AddressSpan> scan_addresses(std::string_view text, bool want_hardware, bool want_ip) {
  std::vector<AddressSpan> out;
  if (!want_hardware && !want_ip) return out;
  ScanBuffers buf;
  scan_runs(text, buf, want_hardware ? &out : nullptr, want_ip ? &out : nullptr);
  return out;
}

void scan_addresses_apart(std::string_view text, std::vector<AddressSpan>* hardware, std::vector<AddressSpan>* ip,
                          AddressScanScratch& scratch, LiveCheck* check) {
  if (hardware != nullptr) hardware->clear();
  if (ip != nullptr) ip->clear();
  if (hardware == nullptr && ip == nullptr) return;
  scan_runs(text, scratch, hardware, ip, check);
}

}  // namespace velisk
