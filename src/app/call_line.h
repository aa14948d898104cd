#pragma once
// A call written as one line of JSON text, {"id": N, "cmd": "name", "args": {…}},
// as the command harness reads it. Reading takes time in proportion to the line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/framework.h"

namespace velisk {

// A line that is not a call. With an id, the call is answered with `text` as
// its rejection; without one, nothing can be answered by id.
struct CallLineFault {
  std::optional<std::uint64_t> id;
  std::string text;
};

// Arguments that cannot be read do not make the line a fault: the call carries
// their rejection text (Call::args_error), sent once its name is known to be a
// command. The id and the name of a line that cannot be read whole are those
// met before the fault, at the top level.
Result<platform::Call, CallLineFault> read_call_line(std::string_view line);
// The same call; a long string argument may take the line's buffer (it is
// written over with the value, no copy made), and the line is then left in
// a valid but unspecified state.
Result<platform::Call, CallLineFault> read_owned_call_line(std::string&& line);

// The common call read straight from its text, its strings by spans: {"id": N,
// "cmd": "…", "args": {"key": "…", …}}, members in any order, the arguments
// all strings or absent. Nothing for any other line, well-formed or not (a
// value of another kind, a repeated key, an id that is not a plain unsigned
// integer): read_call_line then reads it with the general reader, and gives
// the same call for every line this one reads.
std::optional<platform::Call> read_plain_call_line(std::string_view line);
// The same, a long string argument taking the line's buffer as read_call_line does.
std::optional<platform::Call> read_plain_owned_call_line(std::string&& line);
// The same for a call's arguments alone, {"key": "…", …}, as the window posts
// them: the object, or nothing for the general reader to read.
std::optional<nlohmann::json> read_plain_call_args(std::string_view args);

}  // namespace velisk
