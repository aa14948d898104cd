#include "core/util/to_lower.h"

#include <unicode/uchar.h>

#include "core/text/utf8.h"

namespace velisk::util {

void append_lower(std::string& out, char32_t c) {
  // Below U+00C0 only the ASCII capitals have a lower-case form.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c));
    return;
  }
  if (c < 0xC0) {
    text::append_utf8(out, c);
    return;
  }
  // The one character whose full mapping is longer than its simple one.
  if (c == 0x130) {
    out.append("i\xCC\x87");
    return;
  }
  text::append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b));
      ++i;
      continue;
    }
    const text::Utf8Step step = text::utf8_step(text, i);
    if (step.valid) {
      append_lower(out, step.c);
    } else {
      out.append(text.substr(i, step.length));  // damaged bytes are kept as they are
    }
    i += step.length;
  }
  return out;
}

}  // namespace velisk::util
