#pragma once
// The encodings a file can be read in and written back in.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velisk::text {

// The numbering is part of the record: keep the order.
enum class TextEncoding : std::uint8_t {
  utf8 = 0,
  utf8Bom = 1,
  utf16Le = 2,
  utf16Be = 3,
  utf16LeNoBom = 4,
  utf16BeNoBom = 5,
  windows1252 = 6,
};

inline constexpr std::array<TextEncoding, 7> kAllTextEncodings = {
    TextEncoding::utf8,         TextEncoding::utf8Bom,      TextEncoding::utf16Le,    TextEncoding::utf16Be,
    TextEncoding::utf16LeNoBom, TextEncoding::utf16BeNoBom, TextEncoding::windows1252};

// The name written under `encoding` in JSON, e.g. "utf16LeNoBom".
std::string_view encoding_json_name(TextEncoding encoding);
// The text shown to the user, e.g. "UTF-16 LE (sans BOM)".
std::string_view encoding_label(TextEncoding encoding);
// The encoding whose JSON name is exactly `name`.
std::optional<TextEncoding> encoding_from_json_name(std::string_view name);

}  // namespace velisk::text
