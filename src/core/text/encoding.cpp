/*
 * Keeps both names of an encoding in one table, indexed by enumeration value; the way back from
 * JSON searches it through the same lookup.
 */
#include "core/text/encoding.h"

namespace velisk::text {
namespace {

// Both views point at string literals, so they stay valid after a lookup returns them.
struct Names {
  std::string_view json;
  std::string_view label;
};

// Indexed by the enumeration's value.
constexpr std::array<Names, 7> kNames = {{
    {"utf8", "UTF-8"},
    {"utf8Bom", "UTF-8 (BOM)"},
    {"utf16Le", "UTF-16 LE"},
    {"utf16Be", "UTF-16 BE"},
    {"utf16LeNoBom", "UTF-16 LE (sans BOM)"},
    {"utf16BeNoBom", "UTF-16 BE (sans BOM)"},
    {"windows1252", "Windows-1252"},
}};

}  // namespace

// The index is unchecked: `encoding` must be an enumerator.
std::string_view encoding_json_name(TextEncoding encoding) { return kNames[static_cast<std::size_t>(encoding)].json; }

std::string_view encoding_label(TextEncoding encoding) { return kNames[static_cast<std::size_t>(encoding)].label; }

// Case counts: "UTF8" gives nothing.
std::optional<TextEncoding> encoding_from_json_name(std::string_view name) {
  for (const TextEncoding e : kAllTextEncodings) {
    if (encoding_json_name(e) == name) return e;
  }
  return std::nullopt;
}

}  // namespace velisk::text
