#pragma once
// Reads a command's arguments by key. A missing or malformed argument is
// answered with the framework's plain text, never with an AppError:
//   invalid args `KEY` for command `CMD`: REASON
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/reply.h"
#include "core/result.h"
#include "platform/framework.h"

namespace velisk {

struct ArgError {
  std::string text;
};

template <class T>
using ArgResult = Result<T, ArgError>;

// How a JSON value is named in a reader's message ("integer `5`", "string \"a\"", "map"...).
std::string describe_json_value(const nlohmann::json& value);
// "invalid type: <value>, expected <what>"
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

class Args {
 public:
  explicit Args(const platform::Call& call) : call_(call) {}

  ArgResult<std::uint32_t> u32(std::string_view key) const;
  ArgResult<std::uint64_t> u64(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::string> string(std::string_view key) const;
  // Absent or null: nothing.
  ArgResult<std::optional<std::string>> optional_string(std::string_view key) const;
  ArgResult<std::vector<std::string>> string_list(std::string_view key) const;
  ArgResult<std::vector<std::uint32_t>> u32_list(std::string_view key) const;
  ArgResult<Channel> channel(std::string_view key, platform::Shell& shell) const;

  // A structured argument: `read` converts the value or returns the reader's message.
  template <class T>
  ArgResult<T> convert(std::string_view key,
                       const std::function<Result<T, std::string>(const nlohmann::json&)>& read) const {
    auto v = value(key);
    if (!v) return Err{std::move(v.error())};
    auto r = read(**v);
    if (!r) return Err{error(key, r.error())};
    return std::move(r).value();
  }

  // The value under key, or the missing-key error.
  ArgResult<const nlohmann::json*> value(std::string_view key) const;
  // The value under key; null when absent.
  const nlohmann::json& value_or_null(std::string_view key) const;

  ArgError error(std::string_view key, std::string_view reason) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  const platform::Call& call_;
};

}  // namespace velisk
