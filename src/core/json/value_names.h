#pragma once
// How a JSON reader's message names a value, in the framework's own words.
#include <string>
#include <string_view>

namespace velisk::json {

// string "a\"b": the text quoted with its quotes, backslashes and control characters escaped.
std::string describe_string(std::string_view s);
// Shortest round-trip digits, no exponent, always a decimal point: 100.0, 0.000001.
std::string float_text(double d);

}  // namespace velisk::json
