#include "core/text/case_map.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk::text {
namespace {

struct LowerCase {
  const char* name;
  std::string input;
  std::string lower;
};

class TextLowerCase : public ::testing::TestWithParam<LowerCase> {};

TEST_P(TextLowerCase, UsesFullMappingsAndFinalSigma) {
  EXPECT_EQ(lower_case(GetParam().input), GetParam().lower);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLowerCase,
    ::testing::Values(LowerCase{"empty", "", ""}, LowerCase{"ascii", "ABC def", "abc def"},
                      LowerCase{"final_sigma", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
                      LowerCase{"sigma_then_word", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91",
                                "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 \xCF\x83\xCE\xB1"},
                      LowerCase{"sigma_before_digit", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3" "2",
                                "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82" "2"},
                      LowerCase{"capital_i_dot", "\xC4\xB0", "i\xCC\x87"},
                      // Root locale: plain I is i, never the dotless ı of Turkish.
                      LowerCase{"plain_i", "I", "i"},
                      LowerCase{"accents", "\xC3\x89LO\xC3\x8FSE", "\xC3\xA9lo\xC3\xafse"}),
    [](const auto& p) { return std::string(p.param.name); });

// The final-sigma rule looks past case-ignorable characters such as . and ',
// so pieces are cut before a space or a digit; pieces long enough to reach one
// (the longest stretch without one here is under 40 bytes) must give what one call gives.
TEST(TextLowerCasePieces, PiecesGiveTheSameResultAsOneCall) {
  const char* words[] = {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", " ", "\xCE\xA3", ".", "'", "\xCE\x91\xCE\xA3", "2",
                         "\xC4\xB0", "\xCE\xA3\xCE\xA3", ":", "ABC", "\xCC\x81"};
  std::string text;
  for (int k = 0; k < 500; ++k) text += words[(k * 5 + k / 7) % 12];
  const std::string whole = lower_case(text);
  for (const std::size_t piece : {40u, 41u, 53u, 64u, 100u, 257u}) {
    EXPECT_EQ(lower_case(text, piece), whole) << "piece " << piece;
  }
  // Shorter pieces cut anywhere on a character: the sigma forms may differ, nothing is lost.
  for (const std::size_t piece : {1u, 2u, 3u, 5u}) {
    EXPECT_EQ(lower_case(text, piece).size(), whole.size()) << "piece " << piece;
  }
}

}  // namespace
}  // namespace velisk::text
