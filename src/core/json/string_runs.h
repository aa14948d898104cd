#pragma once
// JSON strings read and written (json::write_string) by the runs between the bytes that need care
// (the quote, the backslash, the control bytes below 20), found 16 bytes at a
// time: a restoring's text arrives in a call and leaves in its reply as one
// string of many megabytes, on the thread that reads every call.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::json {

// The first position at or after `pos` that holds a quote, a backslash or a
// byte below 20, or the text's size.
std::size_t json_plain_run_end(std::string_view text, std::size_t pos);

// Reads the JSON string whose opening quote is at `pos` and appends its value
// to `out`; the position just past its closing quote. Nothing when it is not
// a well-formed string: an unescaped control byte, an unknown or short
// escape, a lone or unpaired surrogate escape, ill-formed UTF-8, no closing
// quote. `out` then holds a part of the value.
std::optional<std::size_t> read_json_string(std::string_view text, std::size_t pos, std::string& out);

// The same check without the value: the position just past the closing quote,
// or nothing when read_json_string would give nothing.
std::optional<std::size_t> skip_json_string(std::string_view text, std::size_t pos);
// Writes the value of the string at `pos`, one skip_json_string took, over
// `text` from `to` on (`to` at most `pos`: the value is never longer than its
// text, so no byte is written before it is read); the value's size. A call's
// text of many megabytes becomes its argument without fresh memory.
std::size_t decode_json_string_over(std::string& text, std::size_t pos, std::size_t to);

}  // namespace velisk::json
