#pragma once
// A call as the bridge script posts it, {load, id, cmd, args}, read from the
// message before it is checked. JavaScriptCore only: no window needed.
#include <cstdint>
#include <optional>
#include <string>

#include <jsc/jsc.h>

#include "shell/gtk/page_loads.h"

namespace velisk::gtk {

struct PostedCall {
  std::uint64_t id = 0;
  std::optional<std::string> cmd;        // none when the page sent no text
  std::optional<std::string> args_json;  // none when the page sent no arguments
  bool args_not_text = false;            // arguments sent, but not as JSON text
};

// The call in `message`, its texts read whole (a NUL inside them included).
// Nothing when it is not a call of the document on show: no or another load
// token, or an id that is not one of that load's numbers. Such a message is
// dropped unanswered, since every answer goes to the document on show.
std::optional<PostedCall> read_posted_call(JSCValue* message, const PageLoads& loads);

}  // namespace velisk::gtk
