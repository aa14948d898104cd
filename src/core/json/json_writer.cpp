/*
 * Appends JSON to a caller's buffer through free functions for single values, small helpers that
 * only place commas, and a nested writer that also handles layout. Strings and member names go
 * through append_escaped, which can stop at a size limit and resume from the position it returned.
 * The nested writer keeps one state byte per open level, which before_value and key update ahead
 * of each entry. Begin and end calls must pair up, since a closing bracket is not compared with
 * its opening one.
 */
#include "core/json/json_writer.h"

#include <charconv>

#include "core/json/string_runs.h"

namespace velisk::json {

std::size_t append_escaped(std::string& out, std::string_view text, std::size_t pos, std::size_t limit) {
  static constexpr char hex[] = "0123456789abcdef";
  // Runs that need no escape are found 16 bytes at a time: a restored text
  // leaves as one string of many megabytes.
  while (pos < text.size() && out.size() < limit) {
    // A run is looked for no further than the piece has room for, so that
    // a text without escapes is not scanned again for every piece.
    const std::size_t room = limit - out.size();
    // Comparing `room` with the text left keeps pos + room from overflowing when `limit` is
    // SIZE_MAX. With 100 bytes of text, pos 10 and room 20, the search ends at 30.
    const std::size_t end =
        json_plain_run_end(text.substr(0, room < text.size() - pos ? pos + room : text.size()), pos);
    out.append(text.data() + pos, end - pos);
    if (end == text.size() || out.size() >= limit) return end;
    const auto c = static_cast<unsigned char>(text[end]);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(u, sizeof u);
      }
    }
    pos = end + 1;
  }
  return pos;
}

void write_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  (void)append_escaped(out, text, 0, SIZE_MAX);
  out.push_back('"');
}

void write_u64(std::string& out, std::uint64_t value) {
  // The largest value has 20 digits, so the conversion always fits and `ec` needs no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

void write_i64(std::string& out, std::int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

void write_bool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

void write_null(std::string& out) { out.append("null"); }

std::string& ObjectWriter::key(std::string_view name) {
  if (has_member_) out_.push_back(',');
  has_member_ = true;
  write_string(out_, name);
  out_.push_back(':');
  return out_;
}

// Places only the comma; the caller appends the element to the returned buffer before the next
// item() or end().
std::string& ArrayWriter::item() {
  if (has_item_) out_.push_back(',');
  has_item_ = true;
  return out_;
}

void write_u64_array(std::string& out, std::span<const std::uint64_t> values) {
  out.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out.push_back(',');
    write_u64(out, values[i]);
  }
  out.push_back(']');
}

void Writer::new_line(std::size_t depth) {
  out_.push_back('\n');
  out_.append(2 * depth, ' ');
}

// An array element takes its separator and line here; a member took them at its key.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no container, so it gets neither comma nor line.
  if (levels_.empty()) return;
  char& level = levels_.back();
  if (level == 'A') out_.push_back(',');
  level = 'A';
  if (layout_ == Layout::Pretty) new_line(levels_.size());
}

void Writer::key(std::string_view name) {
  // Needs an open level: back() on an empty string is undefined.
  char& level = levels_.back();
  if (level == 'O') out_.push_back(',');
  level = 'O';
  if (layout_ == Layout::Pretty) new_line(levels_.size());
  write_string(out_, name);
  out_.append(layout_ == Layout::Pretty ? ": " : ":");
  after_key_ = true;
}

void Writer::open(char bracket) {
  // Must run before the push: the bracket is an entry of the outer level and takes that level's
  // comma and indent.
  before_value();
  out_.push_back(bracket);
  levels_.push_back(bracket);
}

void Writer::close(char bracket) {
  // Read before the pop, which discards the state that tells an empty container from a filled one.
  const bool has_entries = levels_.back() == 'O' || levels_.back() == 'A';
  levels_.pop_back();
  // The level is already popped, so the bracket lines up with the line that opened it.
  if (has_entries && layout_ == Layout::Pretty) new_line(levels_.size());
  out_.push_back(bracket);
}

void Writer::string(std::string_view text) {
  before_value();
  write_string(out_, text);
}

void Writer::u64(std::uint64_t value) {
  before_value();
  write_u64(out_, value);
}

void Writer::boolean(bool value) {
  before_value();
  write_bool(out_, value);
}

void Writer::null() {
  before_value();
  write_null(out_);
}

}  // namespace velisk::json
