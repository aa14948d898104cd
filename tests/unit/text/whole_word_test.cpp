/*
 * Checks is_whole_word, which tells whether a match stands by itself in a text. The answer depends
 * on the characters touching the match on either side: a letter, a numeric character or an
 * underscore makes it part of a longer word, while the edge of the text does not. One table drives
 * the single test, with neighbours from ASCII and beyond.
 */
#include "core/text/whole_word.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk::text {
namespace {

struct WholeWordCase {
  const char* name;
  std::string text;
  // Byte offsets, not character counts: after a two-byte é, "abc" runs from 2 to 5.
  std::size_t start;
  // Exclusive, so the neighbour after the match starts at this offset.
  std::size_t end;
  bool whole;
};

class TextWholeWord : public ::testing::TestWithParam<WholeWordCase> {};

TEST_P(TextWholeWord, LooksAtTheNeighbouringCharacters) {
  const WholeWordCase& c = GetParam();
  EXPECT_EQ(is_whole_word(c.text, c.start, c.end), c.whole);
}

// In "user_12" the range 0 to 6 covers "user_1", and the 2 at offset 6 makes it false. Neighbours
// beyond ASCII go by Unicode properties: superscript two and the Roman numeral count as numeric,
// and U+0345 is alphabetic although it is a combining mark. An empty match is judged the same way,
// so offset 1 in "ab" lies between two letters and fails, while empty text has no neighbours and
// passes. In the last row the end 99 is taken as 5, leaving just the space before the match.
INSTANTIATE_TEST_SUITE_P(Cases, TextWholeWord,
                         ::testing::Values(WholeWordCase{"digit_after", "user_12", 0, 6, false},
                                           WholeWordCase{"full_stop_after", "x abc.", 2, 5, true},
                                           WholeWordCase{"accent_before",
                                                         "\xC3\xA9"
                                                         "abc",
                                                         2, 5, false},
                                           WholeWordCase{"underscore_after", "abc_", 0, 3, false},
                                           WholeWordCase{"underscore_before", "_abc", 1, 4, false},
                                           WholeWordCase{"whole_text", "abc", 0, 3, true},
                                           WholeWordCase{"spaces", " abc ", 1, 4, true},
                                           WholeWordCase{"letter_before", "xabc", 1, 4, false},
                                           WholeWordCase{"accent_after", "abc\xC3\xA8", 0, 3, false},
                                           WholeWordCase{"superscript_two_is_numeric", "abc\xC2\xB2", 0, 3, false},
                                           WholeWordCase{"roman_numeral_is_numeric",
                                                         "\xE2\x85\xA0"
                                                         "abc",
                                                         3, 6, false},
                                           WholeWordCase{"ypogegrammeni_is_alphabetic", "abc\xCD\x85", 0, 3, false},
                                           // A combining acute is neither alphabetic nor numeric.
                                           WholeWordCase{"combining_mark_after", "abc\xCC\x81", 0, 3, true},
                                           WholeWordCase{"cjk_is_alphabetic",
                                                         "\xE4\xB8\xAD"
                                                         "abc",
                                                         3, 6, false},
                                           WholeWordCase{"euro_sign",
                                                         "\xE2\x82\xAC"
                                                         "12\xE2\x82\xAC",
                                                         3, 5, true},
                                           WholeWordCase{"hyphen_and_at", "-a@b-", 1, 4, true},
                                           WholeWordCase{"no_break_space",
                                                         "\xC2\xA0"
                                                         "abc\xC2\xA0",
                                                         2, 5, true},
                                           WholeWordCase{"empty_match_between_letters", "ab", 1, 1, false},
                                           WholeWordCase{"empty_text", "", 0, 0, true},
                                           // Positions past the end are taken as the end.
                                           WholeWordCase{"past_the_end", "x abc", 2, 99, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velisk::text
