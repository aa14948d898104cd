#pragma once
// The text of one scalar value found by the JSON scanner.
#include <optional>
#include <string>
#include <string_view>

#include "core/json/scan.h"

namespace velisk::engine {

// A string: its token decoded as a JSON string (escapes resolved), or, when the
// token does not decode, the token with every leading and trailing quotation
// mark removed. A number or a boolean: the token as written. Null: nothing.
std::optional<std::string> json_scalar_text(std::string_view document, const json::JsonItem& item);

}  // namespace velisk::engine
