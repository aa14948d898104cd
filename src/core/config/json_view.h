#pragma once
// What the settings readers need to know about a JSON value, whichever reader
// produced it: the position-keeping text reader or an already parsed value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/value_names.h"

namespace velisk::config::detail {

enum class Kind { Null, Bool, Number, String, Array, Object, Other };

// A reading fault: the message and, for text, how many bytes the reader had
// consumed when it met the fault (0 for a parsed value, which has no positions).
struct Fault {
  std::string message;
  std::size_t consumed = 0;
};

// A JSON number as the strict unsigned rules see it.
struct Number {
  enum class Form { Unsigned, Negative, Float } form = Form::Unsigned;
  std::uint64_t value = 0;  // for Unsigned: the value, when `fits`
  bool fits = true;         // the integer fits in 64 bits
  std::string shown;        // how the message names it: "5", "-1", "1.5"
};

// How a reader's message names a value ("integer `5`", "string \"a\"", "map").
std::string describe_number(const Number& n);
using json::describe_string;
using json::float_text;

}  // namespace velisk::config::detail
