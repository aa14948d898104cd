/*
 * Reads hardware and IP addresses from text and writes them back as text. The parsers answer
 * nothing when the text does not fit, and the hardware one also notes the separator style and
 * letter case, which the writer takes as arguments. An IP text is tried as a dotted quad first,
 * then as IPv6. The append functions add to the caller's string, and the format functions wrap
 * them around a fresh one.
 */
#include "core/addresses/address.h"

#include "core/text/hex.h"

namespace velisk {
namespace {

// The separator only picks the style, a colon winning over a dash and a dash over a dot. The digit
// loop passes over ASCII characters that are not hex digits, so the number of digits decides: 12
// for six bytes, 16 for eight.
std::optional<HardwareAddress> parse_hardware(std::string_view text, std::uint8_t size) {
  HardwareAddress hw;
  hw.size = size;
  if (text.find(':') != std::string_view::npos)
    hw.style = AddressStyle::Colon;
  else if (text.find('-') != std::string_view::npos)
    hw.style = AddressStyle::Dash;
  else if (text.find('.') != std::string_view::npos)
    hw.style = AddressStyle::Dotted;
  else
    hw.style = AddressStyle::Bare;

  const std::size_t want = std::size_t{2} * size;
  std::size_t digits = 0;
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;
    if (ch >= 'a' && ch <= 'z') hw.upper = false;
    const int v = text::hex_value(ch);
    if (v < 0) continue;
    // One digit too many is refused before it is stored, which keeps the index below `size`.
    if (digits == want) return std::nullopt;
    auto& b = hw.storage[digits / 2];
    // The first digit of a pair sets the high half and clears the low one, the second fills it in:
    // "1A" gives 0x10, then 0x1A.
    b = static_cast<std::uint8_t>(digits % 2 == 0 ? v << 4 : b | v);
    ++digits;
  }
  if (digits != want) return std::nullopt;
  return hw;
}

// 1 to 3 digits, at most 255; leading zeros only where `leading_zeros`.
bool parse_decimal_octet(std::string_view part, bool leading_zeros, std::uint8_t& out) {
  // Three digits at most keep the sum at 999 or less, so it cannot overflow before the test
  // against 255.
  if (part.empty() || part.size() > 3) return false;
  if (!leading_zeros && part.size() > 1 && part[0] == '0') return false;
  unsigned v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return false;
  out = static_cast<std::uint8_t>(v);
  return true;
}

// The first three parts must be followed by a dot and the fourth must not: "1.2.3" fails at its
// third part, "1.2.3.4.5" at its fourth. On failure `out` may already hold some octets.
bool parse_dotted_quad(std::string_view text, bool leading_zeros, std::uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i == 3;
    if (last != (dot == std::string_view::npos)) return false;
    const std::string_view part = last ? text : text.substr(0, dot);
    if (!parse_decimal_octet(part, leading_zeros, out[i])) return false;
    if (!last) text.remove_prefix(dot + 1);
  }
  return true;
}

// The groups read from one side of "::": room for the eight of an address,
// and for the one or two past them that make a text too long.
struct Groups {
  std::uint16_t v[10];
  std::size_t n = 0;
  void push(std::uint16_t g) { v[n++] = g; }
};

// The ':'-separated groups of one side of "::" (or of the whole text).
bool parse_groups(std::string_view part, bool dotted_tail_allowed, Groups& out) {
  // An empty side is valid and adds no group, as before the gap in "::1".
  if (part.empty()) return true;
  while (true) {
    const std::size_t colon = part.find(':');
    const std::string_view piece = colon == std::string_view::npos ? part : part.substr(0, colon);
    const bool last = colon == std::string_view::npos;
    if (last && dotted_tail_allowed && piece.find('.') != std::string_view::npos) {
      std::uint8_t q[4];
      if (!parse_dotted_quad(piece, false, q)) return false;
      out.push(static_cast<std::uint16_t>((q[0] << 8) | q[1]));
      out.push(static_cast<std::uint16_t>((q[2] << 8) | q[3]));
      return true;
    }
    // Four digits at most keep the value within 16 bits. An empty piece means a stray colon, as at
    // the end of "1:".
    if (piece.empty() || piece.size() > 4) return false;
    unsigned v = 0;
    for (char c : piece) {
      const int h = text::hex_value(c);
      if (h < 0) return false;
      v = (v << 4) | static_cast<unsigned>(h);
    }
    out.push(static_cast<std::uint16_t>(v));
    // Going on with eight groups at most leaves room in the ten slots for the two of a dotted
    // tail.
    if (out.n > 8) return false;
    if (last) return true;
    part.remove_prefix(colon + 1);
  }
}

}  // namespace

std::optional<IpAddress> parse_ipv6_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Groups head, tail;
  const std::size_t gap = text.find("::");
  std::size_t zeros = 0;
  if (gap == std::string_view::npos) {
    if (!parse_groups(text, true, head) || head.n != 8) return std::nullopt;
  } else {
    // Searching from one past the gap also catches ":::", whose second pair overlaps the first.
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    // A dotted tail may only end the whole text, so it is not allowed before the gap.
    if (!parse_groups(text.substr(0, gap), false, head)) return std::nullopt;
    if (!parse_groups(text.substr(gap + 2), true, tail)) return std::nullopt;
    // The gap must stand for at least one zero group. In "2001:db8::1" two groups and one leave
    // five zeros.
    if (head.n + tail.n > 7) return std::nullopt;
    zeros = 8 - head.n - tail.n;
  }
  std::array<std::uint8_t, 16> bytes{};
  std::size_t g = 0;
  // Groups are stored high byte first. Head, zeros and tail add up to eight here, which fills the
  // 16 bytes exactly.
  auto put = [&](std::uint16_t v) {
    bytes[2 * g] = static_cast<std::uint8_t>(v >> 8);
    bytes[2 * g + 1] = static_cast<std::uint8_t>(v & 0xFF);
    ++g;
  };
  for (std::size_t i = 0; i < head.n; ++i) put(head.v[i]);
  for (std::size_t i = 0; i < zeros; ++i) put(0);
  for (std::size_t i = 0; i < tail.n; ++i) put(tail.v[i]);
  return IpAddress::v6_of(bytes);
}

namespace {

void append_hex_group(std::string& out, std::uint16_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned d = (v >> shift) & 0xF;
    // Leading zeros are dropped but the last digit is always written: 0x0db8 gives "db8" and 0
    // gives "0".
    if (d != 0 || started || shift == 0) {
      out.push_back(kDigits[d]);
      started = true;
    }
  }
}

void append_decimal(std::string& out, unsigned v) {
  if (v >= 100) out.push_back(static_cast<char>('0' + v / 100));
  if (v >= 10) out.push_back(static_cast<char>('0' + (v / 10) % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

void append_dotted(std::string& out, const std::uint8_t* b) {
  for (int i = 0; i < 4; ++i) {
    if (i) out.push_back('.');
    append_decimal(out, b[i]);
  }
}

}  // namespace

std::optional<HardwareAddress> parse_mac(std::string_view text) { return parse_hardware(text, 6); }
std::optional<HardwareAddress> parse_eui64(std::string_view text) { return parse_hardware(text, 8); }

std::optional<IpAddress> parse_ip(std::string_view text) {
  std::uint8_t q[4];
  if (parse_dotted_quad(text, true, q)) return IpAddress::v4_of(q[0], q[1], q[2], q[3]);
  return parse_ipv6_text(text);
}

void append_hardware_address(std::string& out, std::span<const std::uint8_t> bytes, bool upper, AddressStyle style) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      if (style == AddressStyle::Colon)
        out.push_back(':');
      else if (style == AddressStyle::Dash)
        out.push_back('-');
      else if (style == AddressStyle::Dotted && i % 2 == 0)
        out.push_back('.');
    }
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
}

std::string format_hardware_address(std::span<const std::uint8_t> bytes, bool upper, AddressStyle style) {
  std::string out;
  out.reserve(bytes.size() * 3);
  append_hardware_address(out, bytes, upper, style);
  return out;
}

void append_ip(std::string& out, const IpAddress& address, bool upper) {
  const auto& b = address.storage;
  if (!address.v6) {
    append_dotted(out, b.data());
    return;
  }
  // Ten zero bytes followed by FF FF mark an IPv4-mapped address, whose last four bytes are
  // written in dotted form.
  bool mapped = b[10] == 0xFF && b[11] == 0xFF;
  for (int i = 0; i < 10 && mapped; ++i) mapped = b[static_cast<std::size_t>(i)] == 0;
  if (mapped) {
    out += upper ? "::FFFF:" : "::ffff:";
    append_dotted(out, b.data() + 12);
    return;
  }
  // Remembers where this address starts, so that raising the letters to capitals leaves the
  // caller's earlier text alone.
  const std::size_t from = out.size();
  // The longest run of two or more zero groups, the first one on a tie.
  std::size_t best_start = 8, best_len = 0;
  for (std::size_t i = 0; i < 8;) {
    if (address.segment(i) != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address.segment(j) == 0) ++j;
    // A single zero group is not shortened. With no run found, `best_start` stays at 8, which the
    // writing loop never reaches.
    if (j - i >= 2 && j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += "::";
      // Stops on the last group of the run, and the loop's own step moves past it. For
      // 2001:db8:0:0:0:0:0:1 the run starts at 2 with length 5, so writing resumes at group 7.
      i += best_len - 1;
      continue;
    }
    // The group right after the run gets no colon, since "::" already ends with one.
    if (i > 0 && i != best_start + best_len) out.push_back(':');
    append_hex_group(out, address.segment(i));
  }
  if (upper)
    for (std::size_t i = from; i < out.size(); ++i)
      if (out[i] >= 'a' && out[i] <= 'f') out[i] = static_cast<char>(out[i] - 'a' + 'A');
}

std::string format_ip(const IpAddress& address, bool upper) {
  std::string out;
  // The longest form is eight groups of four digits and seven colons, 39 characters.
  out.reserve(39);
  append_ip(out, address, upper);
  return out;
}

}  // namespace velisk
