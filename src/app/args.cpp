/*
 * Looks up a command's arguments by key and converts them to C++ values. The readers in the
 * unnamed namespace know neither key nor command and return a bare reason; read_with finds the
 * value, runs a reader and lets Args::error put the key and command around the reason. Optional
 * strings go through value_or_null instead, so that a missing key is no error. Conversion is
 * strict: a number in a string, or a fraction, is refused.
 */
#include "app/args.h"

#include <limits>
#include <optional>

#include "core/json/value_names.h"

namespace velisk {
namespace {

// Static because value_or_null returns a reference, which must outlive the call.
const nlohmann::json& null_value() {
  static const nlohmann::json null;
  return null;
}

// Expects an integer. The unsigned case is kept apart since a value above the signed maximum would
// print as negative.
std::string integer_text(const nlohmann::json& v) {
  return v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>()) : std::to_string(v.get<std::int64_t>());
}

// The value of an integer that is not below zero. The reader keeps "-0" as a
// signed integer; it is 0, as the settings readers take it.
std::optional<std::uint64_t> whole_number(const nlohmann::json& v) {
  // Tested first: is_number_integer is also true for unsigned values, and a large one read as
  // signed could fall below zero.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// Two different refusals: a value that is not an integer, such as 1.5, is an invalid type, while
// an integer out of range is an invalid value. For u32, 4294967295 passes; 4294967296 and -1 give
// "invalid value: integer `4294967296`, expected u32" and the same with `-1`.
template <class T>
Result<T, std::string> read_unsigned(const nlohmann::json& v, std::string_view name) {
  if (!v.is_number_integer()) return Err{invalid_type(v, name)};
  if (const auto n = whole_number(v); n && *n <= std::numeric_limits<T>::max()) return static_cast<T>(*n);
  return Err{"invalid value: integer `" + integer_text(v) + "`, expected " + std::string(name)};
}

Result<std::string, std::string> read_string(const nlohmann::json& v) {
  if (!v.is_string()) return Err{invalid_type(v, "a string")};
  return v.get<std::string>();
}

// All or nothing: the first item that fails ends the reading and its message becomes the list's,
// without the item's index. An empty array gives an empty list.
template <class T, class F>
Result<std::vector<T>, std::string> read_list(const nlohmann::json& v, F&& item) {
  if (!v.is_array()) return Err{invalid_type(v, "a sequence")};
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto r = item(e);
    if (!r) return Err{std::move(r.error())};
    out.push_back(std::move(r).value());
  }
  return out;
}

}  // namespace

// Strings and numbers are quoted with their value, while arrays and objects are only named, which
// keeps a large argument out of the message.
std::string describe_json_value(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + integer_text(v) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + json::float_text(v.get<double>()) + "`";
    case nlohmann::json::value_t::string: return json::describe_string(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

ArgError Args::error(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `" + std::string(key) + "` for command `" + call_.cmd + "`: ";
  // The page reads a text with "not found" in it as an unknown command; a reader's
  // message may quote the caller's own value, so keep those words out of it.
  std::string r(reason);
  // Turns "not found" into "not-found": offset 3 is the space, and 9 is the length of the words,
  // so the search resumes after them.
  for (std::size_t at = 0; (at = r.find("not found", at)) != std::string::npos; at += 9) r[at + 3] = '-';
  return ArgError{text + r};
}

// The pointer leads into the call's own arguments, so it must not be used after the call is gone.
// When the arguments are not an object, every key counts as absent.
const nlohmann::json* Args::find(std::string_view key) const {
  if (!call_.args.is_object()) return nullptr;
  auto it = call_.args.find(key);
  return it == call_.args.end() ? nullptr : &*it;
}

ArgResult<const nlohmann::json*> Args::value(std::string_view key) const {
  if (const auto* v = find(key)) return v;
  return Err{error(key, "command " + call_.cmd + " missing required key " + std::string(key))};
}

// An absent key and an explicit null look the same to the caller here; value() tells them apart.
const nlohmann::json& Args::value_or_null(std::string_view key) const {
  const auto* v = find(key);
  return v ? *v : null_value();
}

// The missing-key error already names the key and command and is passed on as it is; only the
// reader's bare reason is wrapped by error().
template <class T, class F>
static ArgResult<T> read_with(const Args& args, std::string_view key, F&& read) {
  auto v = args.value(key);
  if (!v) return Err{std::move(v.error())};
  auto r = read(**v);
  if (!r) return Err{args.error(key, r.error())};
  return std::move(r).value();
}

ArgResult<std::uint32_t> Args::u32(std::string_view key) const {
  return read_with<std::uint32_t>(*this, key, [](const auto& v) { return read_unsigned<std::uint32_t>(v, "u32"); });
}

ArgResult<std::uint64_t> Args::u64(std::string_view key) const {
  return read_with<std::uint64_t>(*this, key, [](const auto& v) { return read_unsigned<std::uint64_t>(v, "u64"); });
}

ArgResult<bool> Args::boolean(std::string_view key) const {
  return read_with<bool>(*this, key, [](const nlohmann::json& v) -> Result<bool, std::string> {
    if (!v.is_boolean()) return Err{invalid_type(v, "a boolean")};
    return v.get<bool>();
  });
}

ArgResult<std::string> Args::string(std::string_view key) const {
  return read_with<std::string>(*this, key, read_string);
}

ArgResult<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  const auto& v = value_or_null(key);
  // Null or absent gives an empty optional, but an empty string is a value and is kept.
  if (v.is_null()) return std::optional<std::string>{};
  auto r = read_string(v);
  if (!r) return Err{error(key, r.error())};
  return std::optional<std::string>(std::move(r).value());
}

ArgResult<std::vector<std::string>> Args::string_list(std::string_view key) const {
  return read_with<std::vector<std::string>>(*this, key,
                                             [](const auto& v) { return read_list<std::string>(v, read_string); });
}

ArgResult<std::vector<std::uint32_t>> Args::u32_list(std::string_view key) const {
  return read_with<std::vector<std::uint32_t>>(*this, key, [](const auto& v) {
    return read_list<std::uint32_t>(v, [](const auto& e) { return read_unsigned<std::uint32_t>(e, "u32"); });
  });
}

ArgResult<Channel> Args::channel(std::string_view key, platform::Shell& shell) const {
  return read_with<Channel>(*this, key, [&](const nlohmann::json& v) -> Result<Channel, std::string> {
    // A channel arrives as an object such as {"__channel": 7}, and other members are ignored. A
    // value that is no object, a missing member and a negative or fractional number all end in the
    // same message.
    const auto it = v.is_object() ? v.find("__channel") : v.end();
    const auto n = v.is_object() && it != v.end() ? whole_number(*it) : std::nullopt;
    if (!n) return Err{std::string("expected a channel")};
    return Channel(shell, *n);
  });
}

}  // namespace velisk
