#include "core/reid/unescaped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/reid/token_bound.h"
#include "core/text/case_map.h"
#include "core/text/utf8.h"

namespace velisk::reid {
namespace {

std::vector<SourceRange> offsets_of(const UnescapedText& u) {
  std::vector<SourceRange> out;
  for (std::size_t i = 0; i < u.text().size(); ++i) out.push_back(u.offset(i));
  return out;
}

struct UnescapeCase {
  const char* name;
  std::string input;
  bool fold;
  std::string text;
  std::vector<SourceRange> offsets;
};

class Unescape : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(Unescape, GivesTheCopyAndTheWayBack) {
  const UnescapeCase& c = GetParam();
  const UnescapedText u(c.input, c.fold);
  EXPECT_EQ(u.text(), c.text);
  EXPECT_EQ(offsets_of(u), c.offsets);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unescape,
    ::testing::Values(
        UnescapeCase{"plain_stays", "Ab", false, "Ab", {{0, 1}, {1, 2}}},
        UnescapeCase{"ascii_lowered", "Ab", true, "ab", {{0, 1}, {1, 2}}},
        UnescapeCase{"punctuation_escape", "a\\_b", false, "a_b", {{0, 1}, {1, 3}, {3, 4}}},
        UnescapeCase{"two_backslashes_give_one", "\\\\n", false, "\\n", {{0, 2}, {2, 3}}},
        UnescapeCase{"backslash_letter_stays", "\\n", false, "\\n", {{0, 1}, {1, 2}}},
        UnescapeCase{"backslash_space_and_last", "\\ x\\", false, "\\ x\\", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        UnescapeCase{"backslash_before_non_ascii", "\\é", true, "\\é", {{0, 1}, {1, 3}, {1, 3}}},
        UnescapeCase{"same_length_lowering", "É_", true, "é_", {{0, 2}, {0, 2}, {2, 3}}},
        // U+0130 lowers to "i" U+0307: three bytes from two.
        UnescapeCase{"longer_lowering", "İ\\#x", true, "i\xCC\x87#x", {{0, 2}, {0, 2}, {0, 2}, {2, 4}, {4, 5}}},
        // Folded as the engine folds: the micro sign is μ, ß is "ss".
        UnescapeCase{"micro_sign_folds_to_mu", "\xC2\xB5", true, "\xCE\xBC", {{0, 2}, {0, 2}}},
        UnescapeCase{"sharp_s_folds_to_two_letters", "Stra\xC3\x9F" "e", true, "strasse",
                     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {4, 6}, {6, 7}}},
        UnescapeCase{"ligature_folds_longer", "\xEF\xAC\x81\\_", true, "fi_", {{0, 3}, {0, 3}, {3, 5}}},
        UnescapeCase{"empty", "", true, "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnescapedText, MapsARangeToWholeInputCharacters) {
  const std::string input = "x CLIENT\\_1 é";
  const UnescapedText u(input, true);
  ASSERT_EQ(u.text(), "x client_1 é");
  EXPECT_EQ(u.to_source(2, 10), (std::pair<std::size_t, std::size_t>{2, 11}));
  EXPECT_EQ(u.to_source(11, 13), (std::pair<std::size_t, std::size_t>{12, 14}));
}

// The restoring's copy folds as the engine's search and keys do, character
// for character, and its way back still covers the whole input.
TEST(UnescapedText, FoldsEveryCharacterAsTheEngineDoes) {
  std::string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (c != '\\' && (c < 0xD800 || c > 0xDFFF)) text::append_utf8(all, c);
  const UnescapedText u(all, true);
  EXPECT_EQ(u.text(), text::fold_case(all));
  EXPECT_EQ(u.to_source(0, u.text().size()), (std::pair<std::size_t, std::size_t>{0, all.size()}));
}

struct BoundCase {
  std::string text;
  std::size_t start, end;
  bool bounded;
};

TEST(TokenBound, LooksThroughUnderscoresOnly) {
  const std::vector<BoundCase> cases = {
      {"CLIENT_1", 0, 8, true},      {"_CLIENT_1_", 1, 9, true},  {"CLIENT_1_ x", 0, 8, true},
      {"CLIENT_1_x", 0, 8, false},   {"xCLIENT_1", 1, 9, false},  {"CLIENT_12", 0, 8, false},
      {"a__CLIENT_1", 3, 11, false}, {"-CLIENT_1.", 1, 9, true},  {"éCLIENT_1", 2, 10, false},
      {"CLIENT_1٣", 0, 8, false},    {"«CLIENT_1»", 2, 10, true}, {"__CLIENT_1__", 2, 10, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_token_bounded(c.text, c.start, c.end), c.bounded) << c.text;
}

}  // namespace
}  // namespace velisk::reid
