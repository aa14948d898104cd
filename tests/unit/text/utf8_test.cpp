/*
 * Checks the UTF-8 helpers: counting, validating, repairing, stepping, finding character
 * boundaries and appending. Small tables fix the edge cases by hand, while two tests build random
 * byte strings and take ICU's converter as the reference. icu_repair serves both: its substitution
 * count says how many damaged pieces ICU saw, and zero means valid. The generators have constant
 * seeds, so a failing round comes back on the next run with the same standard library.
 */
#include "core/text/utf8.h"
#include "core/text/utf8_avx2.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

namespace velisk::text {
namespace {

struct StatsCase {
  std::string bytes;
  // In the rows below, the first number counts valid characters beyond ASCII and the second the
  // damaged pieces. ASCII adds to neither, so plain text gives {0, 0}.
  Utf8Stats stats;
};

class TextUtf8Stats : public ::testing::TestWithParam<StatsCase> {};

TEST_P(TextUtf8Stats, CountsCharactersAndMaximalSubparts) {
  EXPECT_EQ(count_utf8_stats(GetParam().bytes), GetParam().stats);
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().stats.invalid == 0);
}

// A damaged piece is the longest start of a character that could still have become valid. E2 82 is
// such a start and counts once; after E0 the next byte must be A0 to BF, so E0 80 AF breaks at
// once and gives three. Rows have no names and are numbered by position, so inserting one
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, TextUtf8Stats,
                         ::testing::Values(StatsCase{"", {0, 0}},
                                           StatsCase{"plain ascii text, long enough for words", {0, 0}},
                                           StatsCase{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {3, 0}},
                                           StatsCase{"\xC0\xAF", {0, 2}},           // overlong: each byte alone
                                           StatsCase{"\xE0\x80\xAF", {0, 3}},       // overlong three-byte form
                                           StatsCase{"\xED\xA0\x80", {0, 3}},       // a surrogate
                                           StatsCase{"\xF4\x90\x80\x80", {0, 4}},   // above U+10FFFF
                                           StatsCase{"\xF5\x80", {0, 2}},           // F5 never starts a character
                                           StatsCase{"\xE2\x82", {0, 1}},           // cut short at the end
                                           StatsCase{"\xF0\x9F\x98", {0, 1}},       // cut short at the end
                                           StatsCase{"\xE2\x82x\xC3\xA9", {1, 1}},  // broken, then valid
                                           StatsCase{"0123456789abcde\xC3\xA9z", {1, 0}},  // across the 16-byte step
                                           StatsCase{"0123456789abcdef\xFF", {0, 1}}));

// ICU substitutes one U+FFFD for each maximal subpart too: compare on random bytes.
std::string icu_repair(std::string_view bytes, std::int32_t& substitutions) {
  // UTF-16 never needs more units than the UTF-8 had bytes: four bytes give two units, and a
  // damaged piece of one or more bytes gives one. The extra unit leaves room for the terminator
  // and keeps the buffer non-empty for empty input.
  std::vector<UChar> utf16(bytes.size() + 1);
  std::int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<std::int32_t>(utf16.size()), &length, bytes.data(),
                       static_cast<std::int32_t>(bytes.size()), 0xFFFD, &substitutions, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  // One UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair takes four for its two
  // units, so three per unit is enough, plus the terminator.
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  std::int32_t out_length = 0;
  // ICU functions return without working when status already holds an error, so it is cleared
  // before the second call.
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_length, utf16.data(), length, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  // Drops the unused tail of the buffer, which would otherwise make the comparison with the
  // repaired text fail.
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

TEST(TextUtf8Repair, AgreesWithIcuOnRandomBytes) {
  std::mt19937 rng(1234);
  // Bytes that make interesting sequences: ASCII, continuations, every kind of lead.
  const std::vector<int> pool = {0x41, 0x20, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  // Both ends of the distribution are included, hence the - 1 to stay inside the pool.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // The length is drawn once, as the loop's start value, and 0 gives an empty text.
    for (int k = length(rng); k > 0; --k) bytes.push_back(static_cast<char>(pool[pick(rng)]));
    std::int32_t substitutions = 0;
    const std::string expected = icu_repair(bytes, substitutions);
    std::string repaired;
    const std::uint64_t count = append_repaired_utf8(repaired, bytes);
    ASSERT_EQ(repaired, expected) << "round " << round;
    ASSERT_EQ(count, static_cast<std::uint64_t>(substitutions));
    // The repair, the counter and the validator must agree on the same bytes, not just each with
    // its own table.
    ASSERT_EQ(count_utf8_stats(bytes).invalid, count);
    ASSERT_EQ(is_valid_utf8(bytes), substitutions == 0);
  }
}

// Long texts, mostly ASCII with characters and damage at every offset around
// the 32- and 64-byte steps of the vector validator: every validator must
// agree with ICU.
TEST(TextUtf8Validate, EveryValidatorAgreesWithIcu) {
  std::mt19937 rng(77);
  // Includes the first and last characters of the encoded ranges: U+0080 and U+07FF, U+0800 and
  // U+FFFF, U+10000 and U+10FFFF, and U+D7FF and U+E000 on either side of the surrogates.
  const std::vector<std::string> valid = {"\xC3\xA9",         "\xC2\x80",         "\xDF\xBF",
                                          "\xE0\xA0\x80",     "\xE2\x82\xAC",     "\xED\x9F\xBF",
                                          "\xEE\x80\x80",     "\xEF\xBF\xBF",     "\xF0\x90\x80\x80",
                                          "\xF0\x9F\x98\x80", "\xF3\xBF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
  // Several entries sit one step outside a valid range: E0 9F BF is an overlong U+07FF, ED A0 80
  // the first surrogate, F0 8F BF BF an overlong U+FFFF and F4 90 80 80 would be U+110000.
  const std::vector<std::string> broken = {"\x80",
                                           "\xBF",
                                           "\xC0\xAF",
                                           "\xC1\xBF",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\xFF",
                                           "\xF0\x9F\x98",
                                           "\xC3\xA9\xA9"};
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 20000; ++round) {
    const int target = length(rng);
    // Even rounds are built from valid pieces alone, so false alarms are tested as often as missed
    // damage.
    const bool damage = round % 2 == 1;
    std::string text;
    // Pieces are added whole, so the text can end up to three bytes past the target.
    while (static_cast<int>(text.size()) < target) {
      const int r = percent(rng);
      if (r < 80) {
        text.push_back(static_cast<char>('a' + r % 26));
      } else if (r < 98 || !damage) {
        text += valid[static_cast<std::size_t>(r) % valid.size()];
      } else {
        // Needs a fresh draw: r is 98 or 99 here, and modulo the 14 entries that would pick just
        // the first two.
        text += broken[static_cast<std::size_t>(percent(rng)) % broken.size()];
      }
    }
    std::int32_t substitutions = 0;
    icu_repair(text, substitutions);
    // The answer comes from ICU, not from the damage flag: an odd round may draw no broken piece,
    // and two broken pieces can join into a valid character, as C3 followed by 80 makes U+00C0.
    const bool expected = substitutions == 0;
    ASSERT_EQ(is_valid_utf8(text), expected) << "round " << round;
    ASSERT_EQ(detail::is_valid_utf8_portable(text), expected) << "round " << round;
    // Running AVX2 instructions on a processor without them would crash the test, so this
    // validator is skipped there.
    if (detail::have_avx2()) {
      ASSERT_EQ(detail::is_valid_utf8_avx2(reinterpret_cast<const unsigned char*>(text.data()), text.size()), expected)
          << "round " << round;
    }
  }
}

// A damaged byte far into a long valid text, in the middle and at the very end.
TEST(TextUtf8Validate, FindsDamageAnywhereInLongText) {
  std::string text;
  while (text.size() < 200000) text += "abc \xC3\xA9t\xC3\xA9 \xE2\x82\xAC ";
  EXPECT_TRUE(is_valid_utf8(text));
  // The offsets lie on both sides of 64 KiB, on the last byte before 128 KiB and on the last byte
  // of the text.
  for (const std::size_t at : {std::size_t{65535}, std::size_t{65536}, std::size_t{131071}, text.size() - 1}) {
    std::string damaged = text;
    // FF occurs nowhere in valid UTF-8, so the text breaks whichever kind of byte it replaces.
    damaged[at] = '\xFF';
    EXPECT_FALSE(is_valid_utf8(damaged)) << at;
    EXPECT_FALSE(detail::is_valid_utf8_portable(damaged)) << at;
  }
  // No byte here is wrong in itself; the error shows when the input ends with the character still
  // waiting for its third byte.
  EXPECT_FALSE(is_valid_utf8(text + "\xE2\x82"));  // a character cut short at the end
}

TEST(TextUtf8Step, ReadsValidAndDamagedSequences) {
  // Offsets: a at 0, é at 1, the cut E2 82 at 3, the smiley at 5 and a stray continuation byte at
  // 9.
  const std::string s = "a\xC3\xA9\xE2\x82\xF0\x9F\x98\x80\x80";
  Utf8Step st = utf8_step(s, 0);
  EXPECT_EQ(st.c, U'a');
  st = utf8_step(s, 1);
  EXPECT_EQ(st.c, U'\u00E9');
  EXPECT_EQ(st.length, 2u);
  st = utf8_step(s, 3);
  EXPECT_FALSE(st.valid);
  EXPECT_EQ(st.c, kReplacementChar);
  // The step covers both bytes of the broken start, so the next one lands on the smiley's lead at
  // 5.
  EXPECT_EQ(st.length, 2u);
  st = utf8_step(s, 5);
  EXPECT_EQ(st.c, U'\U0001F600');
  EXPECT_EQ(st.length, 4u);
  st = utf8_step(s, 9);
  EXPECT_FALSE(st.valid);
  EXPECT_EQ(st.length, 1u);
}

TEST(TextUtf8Boundary, FloorAndCeilStayOnCharacters) {
  const std::string s =
      "a\xE2\x82\xAC"
      "b";  // a € b
  // Indexed by position. Characters start at 0, 1 and 4 and the text ends at 5, so position 2,
  // inside the euro sign, goes down to 1 or up to 4. Position 6 is past the end and is taken as 5.
  const std::size_t floors[] = {0, 1, 1, 1, 4, 5, 5};
  const std::size_t ceils[] = {0, 1, 4, 4, 4, 5, 5};
  for (std::size_t p = 0; p <= 6; ++p) {
    EXPECT_EQ(floor_char_boundary(s, p), floors[p]) << p;
    EXPECT_EQ(ceil_char_boundary(s, p), ceils[p]) << p;
  }
}

// A continuation byte that no lead reaches is a character of its own: the
// byte before it (a separator) stays out of it.
TEST(TextUtf8Boundary, ALoneContinuationByteIsACharacterOfItsOwn) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::size_t floor;
    std::size_t ceil;
  };
  // Equal floor and ceil mean that pos is itself a boundary. In C3 A9 83 the lead announces two
  // bytes and so reaches offsets 0 and 1; the 83 at 2 stands alone. E2 82 is cut short yet stays
  // one unit, so position 1 moves to 0 or 2.
  const Case cases[] = {
      {";\x83"
       "92",
       1, 1, 1},  // after an ASCII byte
      {";\x83\x83"
       "9",
       2, 2, 2},                   // a run of them
      {"\xC3\xA9\x83;", 2, 2, 2},  // past what its lead reaches
      {"\xC3\xA9\x83;", 1, 0, 2},  // inside the character before it
      {"\xE2\x82\xAC\x83", 3, 3, 3},
      {"\xE2\x82;", 1, 0, 2},  // a character cut short
      {"\x80\x80\x80\x80\x80", 4, 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floor_char_boundary(c.text, c.pos), c.floor) << c.pos;
    EXPECT_EQ(ceil_char_boundary(c.text, c.pos), c.ceil) << c.pos;
  }
}

// The first four calls cover lengths of one to four bytes. U+FFFF is a noncharacter but still a
// scalar value, so it is written as it is; the surrogate D800 and the out-of-range 110000 each
// become EF BF BD.
TEST(TextUtf8Append, WritesScalarValuesAndReplacesTheRest) {
  std::string out;
  append_utf8(out, U'A');
  append_utf8(out, 0x7FF);
  append_utf8(out, 0xFFFF);
  append_utf8(out, 0x10FFFF);
  append_utf8(out, 0xD800);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, "A\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velisk::text
