/*
 * Scans the text once, tracking only whether it is inside a string, and records the offset after
 * each escape there that a non-ASCII byte follows.
 */
#include "core/json/composition_cuts.h"

namespace velisk::json {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

void composition_cuts(std::string_view text, std::vector<std::size_t>& cuts) {
  cuts.clear();
  const auto cut_before_non_ascii = [&](std::size_t at) {
    if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80) cuts.push_back(at);
  };
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
    } else if (c == '\\' && i + 1 < text.size()) {
      std::size_t end = i + 2;
      if (text[i + 1] == 'u') {
        // Up to four hex digits: a shorter escape is no JSON, and the scan tells.
        while (end < text.size() && end < i + 6 && is_hex_digit(text[end])) ++end;
      }
      cut_before_non_ascii(end);
      // Steps past the whole escape, so that an escaped quote does not end the string and the
      // second of two backslashes starts no new escape.
      i = end - 1;
    }
  }
}

}  // namespace velisk::json
