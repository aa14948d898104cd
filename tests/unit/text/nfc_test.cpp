#include "core/text/nfc.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>

#include <string>

#include "core/text/utf8.h"

namespace velisk::text {
namespace {

struct NfcCase {
  const char* name;
  std::string input;
  std::string composed;
};

class TextNfcCases : public ::testing::TestWithParam<NfcCase> {};

TEST_P(TextNfcCases, ComposesAndTellsWhetherItChanged) {
  const NfcCase& c = GetParam();
  std::string text = c.input;
  EXPECT_EQ(nfc(text), c.input != c.composed);
  EXPECT_EQ(text, c.composed);
  EXPECT_EQ(nfc_copy(c.input), c.composed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextNfcCases,
    ::testing::Values(NfcCase{"empty", "", ""}, NfcCase{"ascii", "plain text", "plain text"},
                      NfcCase{"latin_composed", "caf\xC3\xA9 \xC3\x85", "caf\xC3\xA9 \xC3\x85"},
                      NfcCase{"e_acute", "e\xCC\x81", "\xC3\xA9"},
                      // Marks in canonical order: dot below (220) before dot above (230), then composed.
                      NfcCase{"reordered", "s\xCC\x87\xCC\xA3", "\xE1\xB9\xA9"},
                      NfcCase{"angstrom_sign", "\xE2\x84\xAB", "\xC3\x85"},
                      NfcCase{"hangul_jamo", "\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},
                      NfcCase{"mark_alone", "\xCC\x81x", "\xCC\x81x"},
                      NfcCase{"cjk_unchanged", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextNfc, UnchangedTextIsNotCopied) {
  std::string text(200, 'a');
  text += "\xE4\xB8\xAD";  // beyond the byte scan's shortcut, so ICU is asked
  const char* data = text.data();
  EXPECT_FALSE(nfc(text));
  EXPECT_EQ(text.data(), data);
}

// The byte scan takes every text made of characters below U+0300 as composed:
// check that ICU agrees for every such character and every pair of them.
TEST(TextNfc, CharactersBelowU0300NeverChangeOrCombine) {
  std::string all;
  for (char32_t a = 1; a < 0x300; ++a) {
    for (char32_t b = 1; b < 0x300; b += 1) {
      append_utf8(all, a);
      append_utf8(all, b);
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_TRUE(n->isNormalizedUTF8(icu::StringPiece(all.data(), static_cast<int32_t>(all.size())), status));
}

// Texts beyond 32-bit lengths go through ICU in pieces; pieces that can reach
// a boundary must give what one call gives (the longest stretch without one
// here is six bytes).
TEST(TextNfc, PiecesGiveTheSameResultAsOneCall) {
  std::string text;
  const char* parts[] = {
      "e\xCC\x81",        "A\xCC\x8A", "s\xCC\x87\xCC\xA3", "\xE1\x84\x80\xE1\x85\xA1", "x",
      "\xCC\x81\xCC\x81", " ",         "\xE2\x84\xAB",      "o\xCC\x88\xCC\x84",        "\xE4\xB8\xAD"};
  for (int k = 0; k < 400; ++k) text += parts[(k * 7 + k / 3) % 10];
  const std::string whole = nfc_copy(text);
  for (const std::size_t piece : {6u, 7u, 16u, 61u, 1000u}) {
    EXPECT_EQ(nfc_copy(text, piece), whole) << "piece " << piece;
  }
  // Shorter pieces must cut somewhere without a boundary: whole characters still.
  for (const std::size_t piece : {1u, 2u, 3u, 4u, 5u}) {
    EXPECT_TRUE(is_valid_utf8(nfc_copy(text, piece))) << "piece " << piece;
  }
}

TEST(TextNfc, LongRunWithoutBoundaryStillGivesWholeCharacters) {
  std::string text = "a";
  for (int k = 0; k < 300; ++k) text += "\xCC\x81";  // no boundary before a combining mark
  const std::string out = nfc_copy(text, 8);
  EXPECT_TRUE(is_valid_utf8(out));
  EXPECT_EQ(out, nfc_copy(text));
}

TEST(TextIcuPieces, CutsOnCharactersWhereThePredicateAllows) {
  const std::string text =
      "ab cd\xC3\xA9"
      "fg hi\xE2\x82\xAC"
      "jk";
  const auto at_space = [](char32_t c) { return c == U' '; };
  // Cuts before a space when one lies in the window.
  EXPECT_EQ(icu_piece_end(text, 0, 4, at_space), 2u);
  // No space in the window: the last character boundary, never inside é.
  EXPECT_EQ(icu_piece_end(text, 3, 3, at_space), 5u);
  EXPECT_EQ(icu_piece_end(text, 3, 4, at_space), 7u);
  // Not even one character fits: the first character whole.
  EXPECT_EQ(icu_piece_end(text, 5, 1, at_space), 7u);
  // The rest fits.
  EXPECT_EQ(icu_piece_end(text, 10, 100, at_space), text.size());

  // Pieces always cover the text, advance and end on boundaries.
  for (std::size_t max = 1; max <= text.size(); ++max) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = icu_piece_end(text, start, max, at_space);
      ASSERT_GT(end, start);
      ASSERT_LE(end, text.size());
      ASSERT_TRUE(end == text.size() || !is_utf8_continuation(text[end]));
      start = end;
    }
  }
}

}  // namespace
}  // namespace velisk::text
