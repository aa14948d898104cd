/*
 * Builds the text by which a message shows a string or a double. Strings are escaped byte by byte;
 * doubles go through std::to_chars in scientific form, and the decimal point is then placed by
 * hand. The two functions keep no state and don't depend on each other.
 */
#include "core/json/value_names.h"

#include <charconv>

namespace velisk::json {

std::string describe_string(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string float_text(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (ec != std::errc{}) return "0.0";
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));  // [-]D[.DDD]e±XX
  if (sci == "inf" || sci == "-inf" || sci == "nan" || sci == "-nan") return std::string(sci);
  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t k = i; k < e; ++k)
    if (sci[k] != '.') digits += sci[k];
  int exp = 0;
  const char* exp_begin = sci.data() + e + 1;
  // std::from_chars accepts a minus sign but no plus.
  if (*exp_begin == '+') ++exp_begin;
  std::from_chars(exp_begin, sci.data() + sci.size(), exp);
  // 1.5e+02 has digits 15 and point 3, giving 150.0; 1e-06 has point -5, giving five zeros after
  // "0." and then 1.
  const long point = static_cast<long>(exp) + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    const auto p = static_cast<std::size_t>(point);
    out += digits.substr(0, p) + "." + digits.substr(p);
  }
  return out;
}

}  // namespace velisk::json
