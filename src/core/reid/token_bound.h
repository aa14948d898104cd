#pragma once
// Whether a numbered token found in a text stands on its own.
#include <cstddef>
#include <string_view>

namespace velisk::reid {

// Underscores next to the token are looked through ("_CLIENT_1_" is bounded);
// past them, a letter or digit on either side glues the token to a longer
// word ("xCLIENT_1", "CLIENT_1_x", the "CLIENT_1" of "CLIENT_12"). The ends of
// the text bound it. `start` < `end`, both on character boundaries.
bool is_token_bounded(std::string_view text, std::size_t start, std::size_t end);

}  // namespace velisk::reid
