/*
 * Prepares a replacement for its cell: decides on double quotes, builds the quoted form and pads
 * fixed-width fields by characters, not bytes.
 */
#include "core/engine/cell_writing.h"

#include <algorithm>

#include "core/text/utf8.h"

namespace velisk::engine {

bool holds_byte_of(std::string_view text, std::string_view bytes) {
  for (const char c : text)
    for (const char b : bytes)
      if (c == b) return true;
  return false;
}

bool needs_quotes(std::string_view replacement, bool cell_was_quoted, bool quotes_on, std::string_view separator) {
  if (cell_was_quoted) return true;
  if (!quotes_on) return false;
  if (separator.size() == 1) {
    // The usual separator of one byte: every byte looked at once, for all four.
    const char sep = separator[0];
    for (const char c : replacement)
      if (c == '"' || c == '\r' || c == '\n' || c == sep) return true;
    return false;
  }
  // A longer separator counts only as a whole: with "||", the value a|b needs no quotes. An empty
  // one is ruled out first, as find would match it everywhere.
  return holds_byte_of(replacement, "\"\r\n") ||
         (!separator.empty() && replacement.find(separator) != std::string_view::npos);
}

std::string quoted_form(std::string_view value) {
  std::string out;
  // The exact final size: a"b takes 3 + 2 + 1 = 6 bytes.
  out.reserve(value.size() + 2 + static_cast<std::size_t>(std::count(value.begin(), value.end(), '"')));
  out.push_back('"');
  for (const char c : value) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

std::size_t fixed_width_chars(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !text::is_utf8_continuation(c); }));
}

bool pad_fixed_field(std::string& field, std::size_t width) {
  const std::size_t n = fixed_width_chars(field);
  // Must come before the subtraction, which is unsigned and would wrap. With width 5, "né" (3
  // bytes, 2 characters) gets 3 spaces.
  if (n > width) return true;
  field.append(width - n, ' ');
  return false;
}

}  // namespace velisk::engine
