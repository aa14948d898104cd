#pragma once
// The free-text pass inside one JSON string token, a value's or a key's: it
// searches the decoded text and, when something is replaced, writes the whole
// string anew with the JSON writer's escapes. A token without replacement is
// left byte for byte, its own escapes included.
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/free_text.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/issuer.h"
#include "core/engine/result_stats.h"
#include "core/liveness.h"
#include "core/result.h"

namespace velisk::json {

// The decoded text of a string token (quotes included). A token without a
// backslash is its own inside, which is answered as a view of it; otherwise
// the text is decoded into `buffer`, or, should it not decode, the token
// without its leading and trailing quotes.
std::string_view json_string_text(std::string_view token, std::string& buffer);

// The new token, or none when the matcher finds nothing to replace; the
// table's replacements come through `source`. Fails as the free-text pass
// does (a detection that could not run to its end). Without `render`, the
// calls are made and the token answered empty, unwritten.
Result<std::optional<std::string>, engine::FreeTextError> replace_in_json_string(
    const engine::FreeTextMatcher& matcher, std::string_view token, engine::Issuer& source, engine::ResultStats& stats,
    engine::FreeTextScratch& scratch, bool render = true);

// The same as what `log` holds from `at` (moved past it) for this token,
// claimed again without searching (see engine::replay_free_text). None as
// well when `check` stopped it midway: the caller reads check->stopped().
std::optional<std::string> replay_in_json_string(const engine::FreeTextLog& log, std::size_t& at,
                                                 std::string_view token, engine::Issuer& source,
                                                 engine::ResultStats& stats, LiveCheck* check);

}  // namespace velisk::json
