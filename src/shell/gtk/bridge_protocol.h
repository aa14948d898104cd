#pragma once
// The page side of the bridge as text: the script every page gets before its own,
// the checks on a call the page posts, and the scripts that carry answers back.
// No GTK here, so that all of it can be tested without a window.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/framework.h"

namespace velisk::gtk {

// Name of the script-message handler the page posts its calls to.
inline constexpr std::string_view kBridgeHandler = "velisk";

// The page's bridge script (ui/bridge/bootstrap.js, embedded at build time):
// defines window.__velisk before any script of the page runs.
std::string_view bridge_bootstrap_script();

// Where the script takes its load's token and first number; page tests keep it.
inline constexpr std::string_view kLoadStamp = "/* load stamp */ ['', 0]";

// The script stamped for one load of the page (see PageLoads).
std::string stamped_bootstrap_script(std::string_view token, std::uint64_t first_number);

// Builds the call from the posted parts: `args_json` is the JSON text of the
// arguments, or empty when the page sent none. Err is the rejection text of the
// arguments, sent once the name is known to be a command.
Result<platform::Call, std::string> make_call(std::uint64_t id, std::string_view cmd, std::string_view args_json);

using platform::bad_args_text;

// The rejection text of a call whose command name is not a text.
inline constexpr std::string_view kBadCommandName = "invalid command call: the command name must be a text";

// `text` as a JavaScript string literal that no content can break out of:
// quotes, backslashes, control characters, "<", ">", "&", U+2028 and U+2029 are
// escaped, and invalid UTF-8 becomes U+FFFD.
std::string js_string_literal(std::string_view text);

// A JSON text holding one string (invalid UTF-8 replaced).
std::string json_string(std::string_view text);

// The scripts that deliver a reply, a channel message and an event to the page.
// The JSON travels as a string literal and is parsed by the page, so even a
// malformed JSON text cannot run as script.
std::string settle_script(std::uint64_t call_id, bool ok, std::string_view json);
std::string channel_script(std::uint64_t channel, std::string_view json);
std::string event_script(std::string_view event, std::string_view payload_json);

}  // namespace velisk::gtk
