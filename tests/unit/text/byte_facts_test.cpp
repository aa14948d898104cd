#include "core/text/byte_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/lines/lines.h"
#include "core/text/nfc.h"
#include "core/text/utf8.h"

namespace velisk::text {
namespace {

struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
};

// Texts built of pieces that are easy to cut badly: characters of two to
// four bytes, CR LF, a combining accent, and bytes that are no UTF-8.
std::string random_text(Lcg& rng, std::size_t length, bool damaged) {
  static const std::string good[] = {"a",         "bc",       "\r\n",         "\n",
                                     "\r",        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                     "e\xCC\x81", "\xC2\xA0"};
  static const std::string bad[] = {"\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xFF", "\xED\xA0\x80", "\xC0\xAF"};
  std::string text;
  while (text.size() < length) {
    if (damaged && rng.next() % 50 == 0)
      text += bad[rng.next() % std::size(bad)];
    else
      text += good[rng.next() % std::size(good)];
  }
  return text;
}

// The facts found piece by piece, as a file is read, equal those of the whole.
TEST(TextByteFacts, PiecesGiveTheFactsOfTheWhole) {
  Lcg rng{99};
  for (int round = 0; round < 300; ++round) {
    const bool damaged = round % 3 == 0;
    // Many texts carry no accent to compose and only ASCII-range breaks.
    std::string whole = random_text(rng, 1 + rng.next() % 3000, damaged);
    if (round % 4 == 1) {
      for (char& c : whole)
        if (static_cast<unsigned char>(c) >= 0xCC) c = 'z';
    }
    ByteFactsScan scan;
    std::size_t read = 0;
    while (read < whole.size()) {
      read = std::min(whole.size(), read + 1 + rng.next() % 40);
      scan.take(std::string_view(whole).substr(0, read));
    }
    const ByteFacts got = scan.finish(whole);
    ASSERT_EQ(got.valid_utf8, is_valid_utf8(whole)) << round;
    ASSERT_EQ(got.surely_composed, surely_composed(whole)) << round;
    const lines::BreakCounts want = lines::count_breaks(whole);
    ASSERT_EQ(got.breaks.lf, want.lf) << round;
    ASSERT_EQ(got.breaks.cr, want.cr) << round;
    ASSERT_EQ(got.breaks.crlf, want.crlf) << round;
  }
}

TEST(TextByteFacts, EdgesOfPieces) {
  struct Case {
    std::string first;  // the bytes of the first read
    std::string rest;   // those of the second
  };
  const Case cases[] = {
      {"ab\r", "\nc"},             // CR LF across the reads
      {"ab\r", "c"},               // a lone CR at the end of a read
      {"x\xE2\x82", "\xAC"},       // a character across the reads
      {"x\xF0", "\x9F\x98\x80y"},  // its first byte alone
      {"\x80\x80\x80", "\x80"},    // continuation bytes only
      {"x\xC3\xA9", ""},           // a whole character at the very end
      {"", "\r\n"},
  };
  for (const Case& c : cases) {
    const std::string whole = c.first + c.rest;
    ByteFactsScan scan;
    scan.take(c.first);
    scan.take(whole);
    const ByteFacts got = scan.finish(whole);
    EXPECT_EQ(got.valid_utf8, is_valid_utf8(whole)) << whole;
    EXPECT_EQ(got.breaks.crlf, lines::count_breaks(whole).crlf) << whole;
    EXPECT_EQ(got.breaks.cr, lines::count_breaks(whole).cr) << whole;
  }
}

}  // namespace
}  // namespace velisk::text
