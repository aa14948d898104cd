/*
 * Checks the copy of a text from which backslash escapes are taken out, with case folding on
 * request, and the map that leads the copy back to the input. Small inputs have their copy and map
 * written out by hand, while random ones are judged against a slow copy built character by
 * character. Both of these compare the map as one source range per byte of the copy. The test of
 * whether a token stands alone between its neighbours is covered by a table of its own at the end.
 */
#include "core/reid/unescaped_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/reid/token_bound.h"
#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::reid {
namespace {

// Spreads the map out to one range per byte of the copy, so that the result does not depend on how
// the ranges are grouped inside. A character of several bytes therefore repeats its range.
std::vector<SourceRange> offsets_of(const UnescapedText& u) {
  std::vector<SourceRange> out;
  for (std::size_t i = 0; i < u.text().size(); ++i) out.push_back(u.offset(i));
  return out;
}

// The offsets hold one half-open range of input bytes for each byte of text, not for each
// character, so their count must equal the size of text.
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

// Escapes pair up from the left. In run_of_escapes the input is three backslashes, an underscore
// and x: bytes 0 to 2 give a backslash, bytes 2 to 4 give the underscore, and x keeps its own byte
// at 4.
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
        UnescapeCase{"sharp_s_folds_to_two_letters",
                     "Stra\xC3\x9F"
                     "e",
                     true,
                     "strasse",
                     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {4, 6}, {6, 7}}},
        UnescapeCase{"ligature_folds_longer", "\xEF\xAC\x81\\_", true, "fi_", {{0, 3}, {0, 3}, {3, 5}}},
        // Like characters one after another share one record of the way back.
        UnescapeCase{"run_of_escapes", "\\\\\\_x", false, "\\_x", {{0, 2}, {2, 4}, {4, 5}}},
        UnescapeCase{"runs_of_two_shapes",
                     "\\\\\xC4\xB0\xC4\xB0",
                     true,
                     "\\i\xCC\x87i\xCC\x87",
                     {{0, 2}, {2, 4}, {2, 4}, {2, 4}, {4, 6}, {4, 6}, {4, 6}}},
        UnescapeCase{"empty", "", true, "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnescapedText, MapsARangeToWholeInputCharacters) {
  const std::string input = "x CLIENT\\_1 é";
  const UnescapedText u(input, true);
  ASSERT_EQ(u.text(), "x client_1 é");
  // The backslash at input byte 8 has no byte in the copy, so what follows it sits one byte
  // earlier there. The token at 2 to 10 in the copy thus ends at 11 in the input, and é at 11 to
  // 13 comes from 12 to 14.
  EXPECT_EQ(u.to_source(2, 10), (std::pair<std::size_t, std::size_t>{2, 11}));
  EXPECT_EQ(u.to_source(11, 13), (std::pair<std::size_t, std::size_t>{12, 14}));
}

// The restoring's copy folds as the engine's search and keys do, character
// for character, and its way back still covers the whole input.
TEST(UnescapedText, FoldsEveryCharacterAsTheEngineDoes) {
  std::string all;
  // The backslash is left out because the closing bracket, U+005D, comes right after it and the
  // two would be read as an escape, which fold_case alone does not undo. Surrogates have no valid
  // UTF-8 form.
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (c != '\\' && (c < 0xD800 || c > 0xDFFF)) text::append_utf8(all, c);
  const UnescapedText u(all, true);
  EXPECT_EQ(u.text(), text::fold_case(all));
  EXPECT_EQ(u.to_source(0, u.text().size()), (std::pair<std::size_t, std::size_t>{0, all.size()}));
}

// The copy and its way back, computed character by character: what the
// runs of records must reproduce.
std::pair<std::string, std::vector<SourceRange>> unescape_slowly(const std::string& input, bool fold) {
  std::string out;
  std::vector<SourceRange> ranges;
  // Gives all bytes of one piece the same source range, however many bytes the folding made of it.
  auto put = [&](std::string_view bytes, std::size_t start, std::size_t end) {
    out.append(bytes);
    ranges.insert(ranges.end(), bytes.size(), SourceRange{start, end});
  };
  for (std::size_t i = 0; i < input.size();) {
    const auto b = static_cast<unsigned char>(input[i]);
    if (b == '\\') {
      // A last backslash has nothing to escape and stays. The bound of 0x80 keeps the answer to
      // ASCII whatever the locale says of higher bytes, and the cast is needed because ispunct is
      // undefined for negative values.
      const bool pair = i + 1 < input.size() && std::ispunct(static_cast<unsigned char>(input[i + 1])) &&
                        static_cast<unsigned char>(input[i + 1]) < 0x80;
      put(pair ? input.substr(i + 1, 1) : "\\", i, i + (pair ? 2 : 1));
      i += pair ? 2 : 1;
      continue;
    }
    std::size_t next = i;
    const char32_t c = text::next_char(input, next);
    if (fold) {
      // The folded form can be longer than the character read, so the buffer is sized by the
      // folding's own limit and not by next - i.
      char buf[text::kMaxFoldedBytes];
      put(std::string_view(buf, text::fold_char(c, buf).length), i, next);
    } else {
      put(std::string_view(input).substr(i, next - i), i, next);
    }
    i = next;
  }
  return {out, ranges};
}

// Random texts heavy in escapes, lone backslashes and characters whose
// folding is longer, so that runs of each shape start, stop and meet.
TEST(UnescapedText, AgreesWithACharacterByCharacterCopy) {
  std::mt19937 gen(2718);
  const std::vector<std::string> pieces = {"\\",       "\\\\",     "\\_",      "a",   "B",
                                           "\xC3\x89", "\xC3\x9F", "\xC4\xB0", "\\n", " "};
  for (int trial = 0; trial < 300; ++trial) {
    std::string input;
    const std::size_t n = gen() % 40;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string& p = pieces[gen() % pieces.size()];
      // Repeating a piece one to four times makes runs of one shape, and pieces can also join into
      // new escapes: the lone backslash drawn twice reads as one pair.
      for (std::size_t r = 0, times = 1 + gen() % 4; r < times; ++r) input += p;
    }
    for (bool fold : {false, true}) {
      const UnescapedText u(input, fold);
      const auto [text, ranges] = unescape_slowly(input, fold);
      ASSERT_EQ(u.text(), text) << trial;
      ASSERT_EQ(offsets_of(u), ranges) << trial;
    }
  }
}

struct BoundCase {
  std::string text;
  std::size_t start, end;
  bool bounded;
};

// The neighbours are judged as whole characters: é and the Arabic digit ٣ block a token as ASCII
// letters and digits do, while « does not. In CLIENT_1_x the underscore at byte 8 is passed over
// and the x behind it makes the token unbounded.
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
