/*
 * Turns base64 text into bytes, four characters at a time, looking each one up in a table built at
 * compile time. A length that is not a multiple of four, a foreign character or a misplaced '='
 * gives nothing rather than partial output; an empty text gives an empty string.
 */
#include "core/update/base64.h"

#include <array>
#include <cstdint>

namespace velisk::update {
namespace {

constexpr std::uint8_t kNone = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  t.fill(kNone);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return t;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      std::uint32_t value = 0;
      if (c == '=') {
        // '=' may stand only in the last `padding` places of the last group: in "A=A=" padding is
        // 1, so the '=' at k = 1 is refused.
        if (!last || k < 4 - padding) return std::nullopt;
      } else {
        value = kTable[static_cast<unsigned char>(c)];
        if (value == kNone) return std::nullopt;
      }
      group = group << 6 | value;
    }
    // For "TQ==" padding is 2, group is 0x4D0000 and the one byte 0x4D comes out; "TR==" gives
    // 0x4D1000, whose low 16 bits are not zero, so it is refused.
    const std::size_t bytes = last ? 3 - padding : 3;
    // The bits below the last byte must be zero, so that one text stands for one value.
    if (bytes < 3 && (group & ((1u << (8 * (3 - bytes))) - 1)) != 0) return std::nullopt;
    for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k) & 0xFF));
  }
  return out;
}

}  // namespace velisk::update
