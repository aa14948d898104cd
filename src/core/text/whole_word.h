#pragma once
// Whether a match inside a text stands as a whole word.
#include <cstddef>
#include <string_view>

namespace velisk::text {

// Alphabetic, numeric (Nd, Nl, No) or the underscore.
bool is_word_char(char32_t c);

// True when neither the character ending at `start` nor the one beginning at
// `end` is a word character; the ends of the text bound a word.
bool is_whole_word(std::string_view text, std::size_t start, std::size_t end);

}  // namespace velisk::text
