/*
 * Reads and writes version triples. parse_version runs small readers that each take their part off
 * the front of the same view, and stops at the first that fails.
 */
#include "core/update/version.h"

#include <charconv>

namespace velisk::update {
namespace {

// One number of the triple: digits only, no sign, no leading zero but "0" itself.
bool read_number(std::string_view& text, std::uint32_t& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin == end || *begin < '0' || *begin > '9') return false;
  auto [stop, ec] = std::from_chars(begin, end, out);
  // A number past 32 bits, such as 4294967296, is out of range and refused rather than wrapped.
  if (ec != std::errc{}) return false;
  if (*begin == '0' && stop - begin > 1) return false;
  text.remove_prefix(static_cast<std::size_t>(stop - begin));
  return true;
}

bool read_dot(std::string_view& text) {
  if (text.empty() || text.front() != '.') return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  // "1.4.0" shrinks to ".4.0", "4.0", ".0", "0" and then nothing; "1.4.0-rc1" leaves "-rc1" and is
  // refused.
  if (!read_number(text, v.major) || !read_dot(text) || !read_number(text, v.minor) || !read_dot(text) ||
      !read_number(text, v.patch) || !text.empty())
    return std::nullopt;
  return v;
}

std::string version_text(Version v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace velisk::update
