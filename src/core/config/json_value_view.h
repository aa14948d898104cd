#pragma once
// An already parsed JSON value (a command's argument) seen the way the settings
// readers see a value in a text. It has no positions, and its object members
// come in the byte-wise order of their names.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/config/json_view.h"
#include "core/result.h"

namespace velisk::config::detail {

class JsonValue {
 public:
  explicit JsonValue(const nlohmann::json& v) : v_(&v) {}

  Kind kind() const {
    using T = nlohmann::json::value_t;
    switch (v_->type()) {
      case T::null: return Kind::Null;
      case T::boolean: return Kind::Bool;
      case T::number_integer:
      case T::number_unsigned:
      case T::number_float: return Kind::Number;
      case T::string: return Kind::String;
      case T::array: return Kind::Array;
      case T::object: return Kind::Object;
      default: return Kind::Other;
    }
  }
  std::size_t fault_pos() const { return 0; }
  std::size_t end_pos() const { return 0; }

  Result<bool, Fault> boolean() { return v_->get<bool>(); }
  Result<Number, Fault> number() {
    Number n;
    if (v_->is_number_unsigned()) {
      n.value = v_->get<std::uint64_t>();
      n.shown = std::to_string(n.value);
    } else if (v_->is_number_integer()) {
      const auto i = v_->get<std::int64_t>();
      n.shown = std::to_string(i);
      if (i < 0)
        n.form = Number::Form::Negative;
      else
        n.value = static_cast<std::uint64_t>(i);
    } else {
      n.form = Number::Form::Float;
      n.shown = float_text(v_->get<double>());
    }
    return n;
  }
  Result<std::string, Fault> string() { return v_->get<std::string>(); }
  Result<std::string, Fault> describe() {
    switch (kind()) {
      case Kind::Null: return std::string("null");
      case Kind::Bool: return std::string(v_->get<bool>() ? "boolean `true`" : "boolean `false`");
      case Kind::Number: return describe_number(*number());
      case Kind::String: return describe_string(v_->get_ref<const std::string&>());
      case Kind::Array: return std::string("sequence");
      case Kind::Object: return std::string("map");
      case Kind::Other: break;
    }
    return std::string("value");
  }
  // A parsed value has no nesting limit of its own here; what is not read is never visited.
  Status<Fault> check_nesting(std::uint32_t) { return ok_unit; }

  template <class F>
  Status<Fault> members(F&& f) {
    for (auto it = v_->begin(); it != v_->end(); ++it) {
      JsonValue child(it.value());
      if (auto s = f(std::string_view(it.key()), std::size_t{0}, child); !s) return s;
    }
    return ok_unit;
  }
  template <class F>
  Status<Fault> elements(F&& f) {
    for (const auto& e : *v_) {
      JsonValue child(e);
      if (auto s = f(child); !s) return s;
    }
    return ok_unit;
  }

 private:
  const nlohmann::json* v_;
};

}  // namespace velisk::config::detail
