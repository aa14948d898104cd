#pragma once
// Our own compact JSON writer: appends to a caller's buffer, keeps member order,
// copies non-ASCII text as UTF-8 and escapes only what JSON requires.
#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::json {

void write_string(std::string& out, std::string_view text);
void write_u64(std::string& out, std::uint64_t value);
void write_i64(std::string& out, std::int64_t value);
void write_bool(std::string& out, bool value);
void write_null(std::string& out);

// An object being written in the compact form: the buffer and whether it already
// has a member, so that member writers know when to put a comma.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  // Appends the separator and the member name; the caller writes the value next.
  std::string& key(std::string_view name);
  void end() { out_.push_back('}'); }
  std::string& out() { return out_; }
  bool has_member() const { return has_member_; }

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

}  // namespace velisk::json
