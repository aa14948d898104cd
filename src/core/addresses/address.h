#pragma once
// Hardware and IP addresses as values: reading one address from a text and
// writing one back in a chosen case and separator style.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velisk {

// How the bytes of a hardware address are separated in its text.
enum class AddressStyle : std::uint8_t { Colon = 0, Dash = 1, Dotted = 2, Bare = 3 };

// A MAC-48 (6 bytes) or EUI-64 (8 bytes) address, bytes in text order.
struct HardwareAddress {
  std::array<std::uint8_t, 8> storage{};
  std::uint8_t size = 6;
  bool upper = true;  // the text held no lower-case ASCII letter
  AddressStyle style = AddressStyle::Colon;

  std::span<const std::uint8_t> bytes() const { return {storage.data(), size}; }
  bool operator==(const HardwareAddress&) const = default;
};

// An IPv4 (4 bytes) or IPv6 (16 bytes) address in network order. The bytes
// past the fourth of an IPv4 address stay zero, so equality is plain.
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> storage{};

  static IpAddress v4_of(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress ip;
    ip.storage[0] = a;
    ip.storage[1] = b;
    ip.storage[2] = c;
    ip.storage[3] = d;
    return ip;
  }
  static IpAddress v6_of(const std::array<std::uint8_t, 16>& bytes) {
    IpAddress ip;
    ip.v6 = true;
    ip.storage = bytes;
    return ip;
  }
  std::span<const std::uint8_t> bytes() const { return {storage.data(), v6 ? 16u : 4u}; }
  // The 16-bit group `i` of an IPv6 address.
  std::uint16_t segment(std::size_t i) const {
    return static_cast<std::uint16_t>((storage[2 * i] << 8) | storage[2 * i + 1]);
  }
  bool operator==(const IpAddress&) const = default;
};

std::optional<HardwareAddress> parse_mac(std::string_view text);
std::optional<HardwareAddress> parse_eui64(std::string_view text);
std::optional<IpAddress> parse_ip(std::string_view text);
// The IPv6 text forms alone: groups, one "::" at most, a dotted IPv4 tail.
std::optional<IpAddress> parse_ipv6_text(std::string_view text);

// Each byte as two hex digits, joined in the given style.
std::string format_hardware_address(std::span<const std::uint8_t> bytes, bool upper, AddressStyle style);
// Dotted decimal, or the compressed IPv6 form ("::ffff:a.b.c.d" for a mapped
// IPv4 address); upper-cased as a whole when `upper`.
std::string format_ip(const IpAddress& address, bool upper = false);
// The same texts, appended to `out`.
void append_hardware_address(std::string& out, std::span<const std::uint8_t> bytes, bool upper, AddressStyle style);
void append_ip(std::string& out, const IpAddress& address, bool upper = false);

}  // namespace velisk
