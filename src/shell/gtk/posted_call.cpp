/*
 * Turns a script message into a PostedCall or drops it. Token and id are checked against the
 * current load before the command and arguments are read. A wrong type there does not drop the
 * call: it is left for the caller to see in the result.
 */
#include "shell/gtk/posted_call.h"

#include <cmath>

namespace velisk::gtk {
namespace {

// The text of a string property, with its length; `present` tells an absent or
// null property from one of another type.
std::optional<std::string> string_property(JSCValue* object, const char* name, bool& present) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  present = !jsc_value_is_undefined(value) && !jsc_value_is_null(value);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.emplace(data ? data : "", size);
    g_bytes_unref(bytes);
  }
  g_object_unref(value);
  return text;
}

}  // namespace

std::optional<PostedCall> read_posted_call(JSCValue* message, const PageLoads& loads) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  bool present = false;
  const auto token = string_property(message, "load", present);
  if (!token) return std::nullopt;

  JSCValue* id_value = jsc_value_object_get_property(message, "id");
  const bool has_id = jsc_value_is_number(id_value);
  const double id = has_id ? jsc_value_to_double(id_value) : -1;
  g_object_unref(id_value);
  // The range is tested before the cast, which is undefined for a double that does not fit. NaN
  // fails both comparisons, and 1.5 fails the floor test.
  if (!has_id || !(id >= 0 && id <= 9007199254740991.0) || std::floor(id) != id) return std::nullopt;
  if (!loads.accepts(*token, static_cast<std::uint64_t>(id))) return std::nullopt;

  PostedCall call;
  call.id = static_cast<std::uint64_t>(id);
  call.cmd = string_property(message, "cmd", present);
  call.args_json = string_property(message, "args", present);
  // `present` now speaks of "args", the last property read: a number there sets the flag, null
  // does not.
  call.args_not_text = present && !call.args_json;
  return call;
}

}  // namespace velisk::gtk
