#pragma once
// Our own compact JSON writer: appends to a caller's buffer, keeps member order,
// copies non-ASCII text as UTF-8 and escapes only what JSON requires.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velisk::json {

void write_string(std::string& out, std::string_view text);
// The text of write_string(text) handed to `put` in pieces of `piece_bytes`
// or a few bytes more (the last one may be shorter), each written into
// `buffer`, which is reused from piece to piece: a text of many megabytes
// leaves without a copy of it all.
template <class Put>
void write_string_pieces(std::string_view text, std::size_t piece_bytes, std::string& buffer, Put&& put);
void write_u64(std::string& out, std::uint64_t value);
void write_i64(std::string& out, std::int64_t value);
void write_bool(std::string& out, bool value);
void write_null(std::string& out);
// "[" the numbers in decimal separated by "," "]".
void write_u64_array(std::string& out, std::span<const std::uint64_t> values);

// An object being written in the compact form: the buffer and whether it already
// has a member, so that member writers know when to put a comma.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  // Appends the separator and the member name; the caller writes the value next.
  std::string& key(std::string_view name);
  void end() { out_.push_back('}'); }
  std::string& out() { return out_; }

 private:
  std::string& out_;
  bool has_member_ = false;
};

// An array being written in the compact form.
class ArrayWriter {
 public:
  explicit ArrayWriter(std::string& out) : out_(out) { out_.push_back('['); }
  std::string& item();
  void end() { out_.push_back(']'); }

 private:
  std::string& out_;
  bool has_item_ = false;
};

// A writer of nested values in one of two layouts, appending to a caller's buffer.
// Compact: no white space outside strings. Pretty: an object or array with
// entries puts each on its own line, indented two spaces per open level, with the
// closing bracket on a line of its own; an empty one is "{}" or "[]"; a member is
// `"name": value`; no line feed after the last bracket.
class Writer {
 public:
  enum class Layout { Compact, Pretty };
  Writer(std::string& out, Layout layout) : out_(out), layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The next member's name; only inside an object. Its value comes next.
  void key(std::string_view name);
  void string(std::string_view text);
  void u64(std::uint64_t value);
  void boolean(bool value);
  void null();

 private:
  void before_value();
  void new_line(std::size_t depth);
  void open(char bracket);
  void close(char bracket);

  std::string& out_;
  Layout layout_;
  // One byte per open level: '{' or '[' while it is empty, 'O' or 'A' once it has an entry.
  std::string levels_;
  bool after_key_ = false;
};

// Appends the escaped text of text[pos…] until `out` holds at least `limit`
// bytes or the text ends; the position reached.
std::size_t append_escaped(std::string& out, std::string_view text, std::size_t pos, std::size_t limit);

template <class Put>
void write_string_pieces(std::string_view text, std::size_t piece_bytes, std::string& buffer, Put&& put) {
  buffer.clear();
  buffer.push_back('"');
  std::size_t pos = 0;
  for (;;) {
    pos = append_escaped(buffer, text, pos, piece_bytes);
    if (pos == text.size()) break;
    put(std::string_view(buffer));
    buffer.clear();
  }
  buffer.push_back('"');
  put(std::string_view(buffer));
}

}  // namespace velisk::json
