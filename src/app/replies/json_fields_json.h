#pragma once
// The field listing of a JSON document as the page reads it.
#include <string>
#include <string_view>

#include "core/engine/json_fields.h"

namespace velisk::replies {

// "str", "num", "bool" or "null".
std::string_view json_kind_name(json::JsonKind kind);

// {fields, truncated}: an array of {path, count, kind, samples, mac, ip}, and whether
// the text holds values the listing left out.
void write_json_fields(std::string& out, const engine::JsonFields& fields);

}  // namespace velisk::replies
