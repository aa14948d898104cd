/*
 * Turns JSON text into a value or a short error text, giving each kind of parser exception its own
 * message.
 */
#include "platform/framework.h"

namespace velisk::platform {

Result<nlohmann::json, std::string> read_json_text(std::string_view text,
                                                   const nlohmann::json::parser_callback_t& callback) {
  // Counted from 1, as `parse_error` counts: a NUL in front gives "byte 1".
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    return Err{"malformed JSON at byte " + std::to_string(nul + 1)};
  try {
    return nlohmann::json::parse(text, callback);
  } catch (const nlohmann::json::parse_error& e) {
    return Err{"malformed JSON at byte " + std::to_string(e.byte)};
  } catch (const nlohmann::json::out_of_range&) {
    return Err{std::string("number out of range")};
  } catch (const nlohmann::json::exception&) {
    return Err{std::string("malformed JSON")};
  }
}

}  // namespace velisk::platform
