#include "core/text/case_map.h"

#include <gtest/gtest.h>
#include <unicode/ucasemap.h>

#include <string>

#include "core/text/utf8.h"

namespace velisk::text {
namespace {

struct FoldCase {
  const char* name;
  std::string input;
  std::string folded;
};

class TextFoldCase : public ::testing::TestWithParam<FoldCase> {};

TEST_P(TextFoldCase, FoldsEachCharacterFully) { EXPECT_EQ(fold_case(GetParam().input), GetParam().folded); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFoldCase,
    ::testing::Values(FoldCase{"empty", "", ""}, FoldCase{"ascii", "ABC def", "abc def"},
                      // No final form: every sigma folds to σ.
                      FoldCase{"capital_sigma", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
                      FoldCase{"final_sigma", "\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
                      FoldCase{"sharp_s",
                               "Stra\xC3\x9F"
                               "e \xE1\xBA\x9E",
                               "strasse ss"},
                      FoldCase{"capital_i_dot", "\xC4\xB0", "i\xCC\x87"}, FoldCase{"kelvin", "\xE2\x84\xAA", "k"},
                      FoldCase{"ligature", "\xEF\xAC\x81", "fi"},
                      FoldCase{"iota_subscript", "\xE1\xBE\xB3", "\xCE\xB1\xCE\xB9"},
                      // Cherokee folds to its capitals.
                      FoldCase{"cherokee_small", "\xEA\xAD\xB0", "\xE1\x8E\xA0"},
                      FoldCase{"uncased_kept", "\xE6\x9D\xB1\xE4\xBA\xAC 42", "\xE6\x9D\xB1\xE4\xBA\xAC 42"},
                      FoldCase{"damaged_bytes_kept",
                               "A\xFF"
                               "B\xC3",
                               "a\xFF"
                               "b\xC3"}),
    [](const auto& p) { return std::string(p.param.name); });

// The folding of each byte alone, as fold_char gives it.
std::string fold_bytes(std::string_view text) {
  std::string out;
  for (const char b : text) {
    char one[kMaxFoldedBytes];
    out.append(one, fold_char(static_cast<unsigned char>(b), one).length);
  }
  return out;
}

// The word-wide ASCII path folds as fold_char does and stops at the first byte
// above 7F or at the stop byte, wherever they fall in a word.
TEST(TextFoldAsciiRun, FoldsUpToAHighByteOrTheStop) {
  std::string every;
  for (int b = 0; b < 0x80; ++b) every.push_back(static_cast<char>(b));
  std::string out(every.size(), '?');
  ASSERT_EQ(fold_ascii_run(every, 0, kNoAsciiStop, out.data()), every.size());
  EXPECT_EQ(out, fold_bytes(every));

  const std::string letters = "Hello, WORLD @[`{ azAZ_09 QUITE A LONG LINE";
  for (std::size_t length = 0; length <= letters.size(); ++length)
    for (const char* end : {"", "\xC3\x89Z", "\\Z"})
      for (std::size_t from = 0; from <= length; ++from) {
        const std::string text = letters.substr(0, length) + end;
        std::string folded(text.size(), '?');
        ASSERT_EQ(fold_ascii_run(text, from, '\\', folded.data()), length) << text << " from " << from;
        EXPECT_EQ(folded.substr(0, length - from), fold_bytes(letters.substr(from, length - from)));
      }
}

// ICU's own folding of a whole text, with the default (not Turkic) mappings.
std::string icu_fold(std::string_view text) {
  static UCaseMap* const map = [] {
    UErrorCode opened = U_ZERO_ERROR;
    return ucasemap_open("", U_FOLD_CASE_DEFAULT, &opened);
  }();
  UErrorCode status = U_ZERO_ERROR;
  std::string out(text.size() * 3 + 16, '\0');
  const int32_t n = ucasemap_utf8FoldCase(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                          static_cast<int32_t>(text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
  return out;
}

// The ASCII path, the table of two-byte characters and the skip of uncased
// ones, held against ICU for every scalar value alone and for all of them in one text.
TEST(TextFoldCaseIcu, EveryCharacterFoldsAsIcuFoldsIt) {
  std::string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string one;
    append_utf8(one, c);
    all += one;
    const std::string expected = icu_fold(one);
    char out[kMaxFoldedBytes];
    const FoldedChar f = fold_char(c, out);
    ASSERT_EQ(std::string(out, f.length), expected) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    std::size_t chars = 0;
    for (const char b : expected) chars += is_utf8_continuation(b) ? 0 : 1;
    ASSERT_EQ(f.one_char, chars == 1) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(fold_case(all), icu_fold(all));
}

}  // namespace
}  // namespace velisk::text
