/*
 * Words a number for fault messages, such as "integer `-1`" or "floating point `1.5`".
 */
#include "core/config/json_view.h"

namespace velisk::config::detail {

std::string describe_number(const Number& n) {
  if (n.form == Number::Form::Float) return "floating point `" + n.shown + "`";
  return "integer `" + n.shown + "`";
}

}  // namespace velisk::config::detail
