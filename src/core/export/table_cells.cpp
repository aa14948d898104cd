/*
 * Writes one cell in the escaped form that each table format needs, at the end of the output
 * string. The excel side decides on the apostrophe and the quotes from the untouched cell before
 * it copies anything; the Markdown side trims, then replaces characters as it scans. Both copy the
 * stretches between special characters whole.
 */
#include "core/export/table_cells.h"

#include <cstring>

#include "core/split/trim.h"

namespace velisk::exports {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One or more digits, then optionally one "." or "," and one or more digits.
bool is_unsigned_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != '.' && s[i] != ',') return false;
  const std::size_t fraction = ++i;
  while (i < s.size() && is_digit(s[i])) ++i;
  // Refuses "3." for its empty fraction and "1.2.3" for what is left after the second number.
  return i > fraction && i == s.size();
}

bool needs_apostrophe(std::string_view cell) {
  if (cell.empty()) return false;
  switch (cell.front()) {
    case '+':
    // A lone sign leaves an empty rest, which is no number, so it gets the apostrophe, as "-1+2"
    // does.
    case '-': return !is_unsigned_number(cell.substr(1));
    case '=':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
  }
}

bool needs_quotes(std::string_view cell) {
  for (const char c : cell)
    if (c == '\t' || c == '\n' || c == '\r' || c == '"') return true;
  return false;
}

}  // namespace

void append_excel_cell(std::string& out, std::string_view cell) {
  const bool apostrophe = needs_apostrophe(cell);
  if (!needs_quotes(cell)) {
    if (apostrophe) out.push_back('\'');
    out.append(cell);
    return;
  }
  out.push_back('"');
  // Goes inside the quotes, so that it is the first character of the cell's value.
  if (apostrophe) out.push_back('\'');
  std::size_t i = 0;
  while (i < cell.size()) {
    const void* q = std::memchr(cell.data() + i, '"', cell.size() - i);
    if (q == nullptr) {
      out.append(cell.substr(i));
      break;
    }
    const auto p = static_cast<std::size_t>(static_cast<const char*>(q) - cell.data());
    // Copies up to and including the quote, and the next line adds its double: a"b becomes a""b.
    out.append(cell.substr(i, p + 1 - i));
    out.push_back('"');
    i = p + 1;
  }
  out.push_back('"');
}

std::string quote_excel_cell(std::string_view cell) {
  std::string out;
  append_excel_cell(out, cell);
  return out;
}

void append_markdown_cell(std::string& out, std::string_view cell) {
  const std::string_view t = split::trimmed(cell);
  std::size_t from = 0;  // start of the stretch not yet copied
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c != '\\' && c != '|' && c != '\n' && c != '\r') continue;
    out.append(t.substr(from, i - from));
    if (c == '\\') {
      out.append("\\\\");
    } else if (c == '|') {
      out.append("\\|");
    } else {
      out.append("<br>");
      // Passes over the LF of a CR LF, which would otherwise add a second break.
      if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    }
    from = i + 1;
  }
  // After a replaced last character, `from` equals t.size(), for which substr gives an empty view.
  out.append(t.substr(from));
}

std::string markdown_row(std::span<const std::string> cells) {
  std::string out = "| ";
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k != 0) out.append(" | ");
    append_markdown_cell(out, cells[k]);
  }
  out.append(" |");
  return out;
}

}  // namespace velisk::exports
