/*
 * Writes each ASCII letter as a two-case set and each of *, ? and [ as a set of one; other bytes,
 * accented letters included, pass unchanged.
 */
#include "shell/gtk/filter_pattern.h"

namespace velisk::gtk {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string out = "*.";
  // Four characters per input byte is the most the loop writes: "csv" reserves 2 + 12 = 14 and
  // fills them all.
  out.reserve(2 + extension.size() * 4);
  for (const char c : extension) {
    if (is_ascii_letter(c)) {
      out += '[';
      out += lower(c);
      out += upper(c);
      out += ']';
    } else if (c == '*' || c == '?' || c == '[') {
      // In a one-character set the glob character stands for itself.
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace velisk::gtk
