#pragma once
// A JSON value inside a text, read lazily where it stands: nothing is built
// ahead of the settings readers, so faults are met in the order of the text and
// carry the position the reader had reached. Skipping a value never recurses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/config/json_view.h"
#include "core/result.h"

namespace velisk::config::detail {

// The text and its lexical rules (standard JSON, white space: space, tab, LF, CR).
class TextSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  std::string_view text() const { return text_; }

  std::size_t skip_ws(std::size_t pos) const;
  // `pos` must hold the first byte of a value.
  Status<Fault> check_value_start(std::size_t pos) const;
  // From the opening quotation mark; gives the end. Decodes into `decoded` when given.
  Result<std::size_t, Fault> scan_string(std::size_t pos, std::string* decoded) const;
  Result<std::size_t, Fault> scan_number(std::size_t pos) const;
  Result<std::size_t, Fault> scan_literal(std::size_t pos, std::string_view word) const;
  // Reads past one well-formed value of any depth, with a heap stack in place of
  // recursion. With `limit` > 0, an object or array deeper than `limit` levels
  // (counting `level` levels that enclose the value) is refused.
  Result<std::size_t, Fault> scan_value(std::size_t pos, std::uint32_t level, std::uint32_t limit) const;

  enum class Step { Entry, End };
  // `pos` just after an opening bracket; on End, `pos` is past the closing one.
  Result<Step, Fault> first_entry(std::size_t& pos, char close) const;
  // `pos` just after an entry.
  Result<Step, Fault> next_entry(std::size_t& pos, char close) const;
  // `pos` at a member name: reads it and the colon, leaving `pos` at the value.
  Status<Fault> read_key(std::size_t& pos, std::string& key) const;

  Fault fault_at(std::size_t pos, std::string message) const { return Fault{std::move(message), pos + 1}; }
  Fault fault_eof(std::string message) const { return Fault{std::move(message), text_.size()}; }

 private:
  std::string_view text_;
};

class TextValue {
 public:
  // `level`: the number of objects and arrays that enclose the value.
  TextValue(const TextSource& src, std::size_t begin, std::uint32_t level) : src_(&src), begin_(begin), level_(level) {}

  Kind kind() const;
  // Where a fault of the value itself is reported, and (once the value has been
  // read through) where a fault of the whole object or array is: after its end.
  std::size_t fault_pos() const { return begin_ + 1; }
  std::size_t end_pos() const { return end_; }

  Result<bool, Fault> boolean();
  Result<Number, Fault> number();
  Result<std::string, Fault> string();
  Result<std::string, Fault> describe();
  // Reads the whole value through, refusing objects and arrays deeper than `limit`.
  Status<Fault> check_nesting(std::uint32_t limit);
  // Reads past the value (once); gives its end.
  Result<std::size_t, Fault> skip();

  // f(std::string_view name, std::size_t name_pos, TextValue& value) -> Status<Fault>
  template <class F>
  Status<Fault> members(F&& f);
  // f(TextValue& value) -> Status<Fault>
  template <class F>
  Status<Fault> elements(F&& f);

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  const TextSource* src_;
  std::size_t begin_;
  std::size_t end_ = kUnknown;
  std::uint32_t level_;
};

template <class F>
Status<Fault> TextValue::members(F&& f) {
  std::size_t pos = begin_ + 1;
  std::string name;
  auto step = src_->first_entry(pos, '}');
  for (;;) {
    if (!step) return Err{std::move(step.error())};
    if (*step == TextSource::Step::End) break;
    const std::size_t name_pos = pos + 1;
    if (auto k = src_->read_key(pos, name); !k) return k;
    TextValue child(*src_, pos, level_ + 1);
    if (auto s = f(std::string_view(name), name_pos, child); !s) return s;
    auto e = child.skip();
    if (!e) return Err{std::move(e.error())};
    pos = *e;
    step = src_->next_entry(pos, '}');
  }
  end_ = pos;
  return ok_unit;
}

template <class F>
Status<Fault> TextValue::elements(F&& f) {
  std::size_t pos = begin_ + 1;
  auto step = src_->first_entry(pos, ']');
  for (;;) {
    if (!step) return Err{std::move(step.error())};
    if (*step == TextSource::Step::End) break;
    TextValue child(*src_, pos, level_ + 1);
    if (auto s = f(child); !s) return s;
    auto e = child.skip();
    if (!e) return Err{std::move(e.error())};
    pos = *e;
    step = src_->next_entry(pos, ']');
  }
  end_ = pos;
  return ok_unit;
}

// Line (from 1; a line ends at a line feed) and byte column of a position.
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};
TextPosition text_position(std::string_view text, std::size_t consumed);

}  // namespace velisk::config::detail
