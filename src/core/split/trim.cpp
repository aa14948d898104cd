#include "core/split/trim.h"

#include "core/text/unicode.h"

namespace velisk::split {

namespace {

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Whether a White_Space character starts at `pos` (before `end`); sets its length.
bool white_space_at(std::string_view s, std::size_t pos, std::size_t end, std::size_t& len) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    len = 1;
    return text::is_white_space(lead);
  }
  len = sequence_length(lead);
  if (len == 1 || pos + len > end) return false;  // not a whole character: never white space
  std::size_t p = pos;
  return text::is_white_space(text::next_char(s, p));
}

// Whether a White_Space character ends just before `pos` (after `begin`); sets its length.
bool white_space_before(std::string_view s, std::size_t begin, std::size_t pos, std::size_t& len) {
  const auto last = static_cast<unsigned char>(s[pos - 1]);
  if (last < 0x80) {
    len = 1;
    return text::is_white_space(last);
  }
  std::size_t lead = pos - 1;
  while (lead > begin && pos - lead < 4 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
  std::size_t l = 0;
  if (!white_space_at(s, lead, pos, l) || lead + l != pos) return false;
  len = l;
  return true;
}

}  // namespace

TrimmedSpan trim_white_space_at_ends(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t len = 0;
  while (start < end && white_space_at(text, start, end, len)) start += len;
  while (end > start && white_space_before(text, start, end, len)) end -= len;
  return {start, end};
}

bool is_blank(std::string_view text) {
  const TrimmedSpan t = trim_white_space(text, 0, text.size());
  return t.start == t.end;
}

}  // namespace velisk::split
