/*
 * Turns a cell's raw span into its value: the span is clamped to the record and trimmed, and one
 * enclosing pair of double quotes is taken off when quotes are on. The value views the record
 * unless doubled quotes must be undone, which builds it in out.text. cell_text runs cell_value and
 * then copies the value into out.text if it is not there yet.
 */
#include "core/split/cell_text.h"

#include <algorithm>
#include <cstring>

#include "core/split/trim.h"

namespace velisk::split {

void cell_value(std::string_view record, std::uint64_t start, std::uint64_t end, bool quotes, CellText& out) {
  end = std::min<std::uint64_t>(end, record.size());
  start = std::min(start, end);
  const TrimmedSpan t = trim_white_space(record, start, end);
  out.start = t.start;
  out.end = t.end;
  const std::string_view v = record.substr(t.start, t.end - t.start);
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (quotes && v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    out.quoted = true;
    const std::string_view inner = v.substr(1, v.size() - 2);
    if (std::memchr(inner.data(), '"', inner.size()) == nullptr) {
      out.value = inner;
      return;
    }
    out.text.clear();
    std::size_t i = 0;
    while (i < inner.size()) {
      const void* q = std::memchr(inner.data() + i, '"', inner.size() - i);
      if (q == nullptr) {
        out.text.append(inner.substr(i));
        break;
      }
      const auto p = static_cast<std::size_t>(static_cast<const char*>(q) - inner.data());
      // The copy includes the quote found, so a""b appends a" and then b.
      out.text.append(inner.substr(i, p + 1 - i));
      // A doubled quote stands for one; a single one inside stays as it is.
      i = (p + 1 < inner.size() && inner[p + 1] == '"') ? p + 2 : p + 1;
    }
    out.value = out.text;
  } else {
    out.quoted = false;
    out.value = v;
  }
}

void cell_text(std::string_view record, std::uint64_t start, std::uint64_t end, bool quotes, CellText& out) {
  cell_value(record, start, end, quotes, out);
  if (out.value.data() != out.text.data()) out.text.assign(out.value);
  out.value = out.text;
}

}  // namespace velisk::split
