/*
 * Checks how raw bytes become UTF-8 text, together with the encoding found and the number of
 * repairs. A byte order mark settles the encoding first; without one, zero bytes at the start of
 * an even-length input can point to UTF-16, and the rest is read as UTF-8 or Windows-1252. Tables
 * cover these choices and their thresholds, and single tests cover sampling, moved input and
 * surrogates. The last tests call decode_utf16 directly, with the byte order given.
 */
#include "core/text/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/utf16.h"
#include "core/text/utf8.h"

#include "bytes_of.h"

namespace velisk::text {
namespace {

using testing::bytes_of;

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The repaired count covers damaged UTF-8 only: an unpaired surrogate also turns into
// U+FFFD but leaves it at 0.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;
  TextEncoding encoding;
  std::uint64_t repaired;
};

class TextDecodeRules : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextDecodeRules, GivesTextEncodingAndRepairs) {
  const DecodeCase& c = GetParam();
  const DecodedText d = decode_text(c.bytes);
  EXPECT_EQ(d.text, c.text);
  EXPECT_EQ(encoding_json_name(d.encoding), encoding_json_name(c.encoding));
  EXPECT_EQ(d.repaired, c.repaired);
}

// U+FFFD in UTF-8, three bytes long. It stands in the expected text once for each damaged UTF-8
// sequence or unpaired surrogate.
const std::string kFffd = "\xEF\xBF\xBD";

// In the notes below, N counts the valid multi-byte characters and E the damaged sequences.
// Without a mark, damaged input stays UTF-8 and is repaired when N is at least 2·E, else it is
// read as Windows-1252. maximal_subparts sits on that limit: twelve é against six damaged
// sequences, so one é fewer would change its encoding. In UTF-16, a last byte without a partner is
// dropped, as utf16le_mark_odd shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextDecodeRules,
    ::testing::Values(
        DecodeCase{"empty", "", "", TextEncoding::utf8, 0}, DecodeCase{"single_ascii", "A", "A", TextEncoding::utf8, 0},
        DecodeCase{"single_e9", bytes_of({0xE9}), "\xC3\xA9", TextEncoding::windows1252, 0},
        DecodeCase{"utf8_mark_alone", bytes_of({0xEF, 0xBB, 0xBF}), "", TextEncoding::utf8Bom, 0},
        DecodeCase{"utf8_mark_valid", bytes_of({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), "\xC3\xA9", TextEncoding::utf8Bom, 0},
        DecodeCase{"utf8_mark_repaired", bytes_of({0xEF, 0xBB, 0xBF, 0x41, 0xE9, 0x42}), "A" + kFffd + "B",
                   TextEncoding::utf8Bom, 1},
        // Never Windows-1252 after a UTF-8 mark, however few the accented letters.
        DecodeCase{"utf8_mark_two_bad", bytes_of({0xEF, 0xBB, 0xBF, 0xFF, 0xFE}), kFffd + kFffd, TextEncoding::utf8Bom,
                   2},
        DecodeCase{"utf16le_mark_alone", bytes_of({0xFF, 0xFE}), "", TextEncoding::utf16Le, 0},
        DecodeCase{"utf16le_mark_odd", bytes_of({0xFF, 0xFE, 0x41}), "", TextEncoding::utf16Le, 0},
        DecodeCase{"utf16be_mark_alone", bytes_of({0xFE, 0xFF}), "", TextEncoding::utf16Be, 0},
        DecodeCase{"utf16le_mark_text", bytes_of({0xFF, 0xFE, 0x41, 0x00, 0xE9, 0x00}), "A\xC3\xA9",
                   TextEncoding::utf16Le, 0},
        DecodeCase{"utf16be_mark_text", bytes_of({0xFE, 0xFF, 0x00, 0x41, 0x20, 0xAC}), "A\xE2\x82\xAC",
                   TextEncoding::utf16Be, 0},
        DecodeCase{"utf16le_pair", bytes_of({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80",
                   TextEncoding::utf16Le, 0},
        DecodeCase{"utf16le_high_then_a", bytes_of({0xFF, 0xFE, 0x3D, 0xD8, 0x41, 0x00}), kFffd + "A",
                   TextEncoding::utf16Le, 0},
        DecodeCase{"utf16le_lone_low", bytes_of({0xFF, 0xFE, 0x00, 0xDC}), kFffd, TextEncoding::utf16Le, 0},
        DecodeCase{"no_mark_le", bytes_of({0x41, 0x00, 0x42, 0x00}), "AB", TextEncoding::utf16LeNoBom, 0},
        DecodeCase{"no_mark_be", bytes_of({0x00, 0x41, 0x00, 0x42}), "AB", TextEncoding::utf16BeNoBom, 0},
        DecodeCase{"odd_with_zero", bytes_of({0x41, 0x00, 0x42}), std::string("A\0B", 3), TextEncoding::utf8, 0},
        DecodeCase{"ascii_even", "abcdef", "abcdef", TextEncoding::utf8, 0},
        DecodeCase{"ascii_with_e9", "caf" + bytes_of({0xE9}) + " noir", "caf\xC3\xA9 noir", TextEncoding::windows1252,
                   0},
        // One valid é (N = 1 < 2) and one stray byte: both bytes of the é are read as Windows-1252.
        DecodeCase{"one_utf8_char_and_stray", "x\xC3\xA9y\xFF", "x\xC3\x83\xC2\xA9y\xC3\xBF", TextEncoding::windows1252,
                   0},
        DecodeCase{"ten_accents_one_stray",
                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA0\xFF",
                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA0" + kFffd,
                   TextEncoding::utf8, 1},
        // N = 2 = 2·E: repaired, not Windows-1252.
        DecodeCase{"n_equals_twice_e", "\xC3\xA9\xC3\xA8\xFF", "\xC3\xA9\xC3\xA8" + kFffd, TextEncoding::utf8, 1},
        // N = 3 < 2·E = 4: Windows-1252.
        DecodeCase{"n_below_twice_e", "\xC3\xA9\xC3\xA8\xC3\xA0\xFF\xFF",
                   "\xC3\x83\xC2\xA9\xC3\x83\xC2\xA8\xC3\x83\xC2\xA0\xC3\xBF\xC3\xBF", TextEncoding::windows1252, 0},
        // U+FFFD already present in valid input is not a repair.
        DecodeCase{"fffd_present", "a" + kFffd, "a" + kFffd, TextEncoding::utf8, 0},
        // Each maximal subpart is one U+FFFD: F1 80 80 | E1 80 | C2 | 80 | 80 | BF.
        DecodeCase{"maximal_subparts",
                   bytes_of({0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3,
                             0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 0x61, 0xF1,
                             0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}),
                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                   "a" +
                       kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d",
                   TextEncoding::utf8, 6}),
    [](const auto& p) { return std::string(p.param.name); });

// The even/odd zero counts on their thresholds, over 40 bytes (20 units)
// of well-formed UTF-16: little-endian needs h ≤ 1 and g ≥ 8, or g ≥ 8 and
// 4h ≤ g (zeros on one side only, whatever their share); big-endian the same
// with h and g swapped.
struct SniffCase {
  // The h of the rule above: zeros at even offsets, where big-endian units have their high byte.
  int even_zeros;
  // The g of the rule: zeros at odd offsets, where little-endian units have their high byte.
  int odd_zeros;
  TextEncoding encoding;
};

class TextDecodeSniff : public ::testing::TestWithParam<SniffCase> {};

TEST_P(TextDecodeSniff, CountsZerosOnEachSide) {
  const SniffCase& c = GetParam();
  std::string bytes(40, 'a');
  // Even offsets are filled from the front and odd ones from the back, so the two sides stay in
  // separate units. With eight of each, the zeros lie at 0 to 14 and at 25 to 39, and no unit
  // becomes 00 00.
  for (int k = 0; k < c.even_zeros; ++k) bytes[static_cast<std::size_t>(2 * k)] = '\0';
  for (int k = 0; k < c.odd_zeros; ++k) bytes[static_cast<std::size_t>(39 - 2 * k)] = '\0';
  EXPECT_EQ(encoding_json_name(decode_text(bytes).encoding), encoding_json_name(c.encoding))
      << "h=" << c.even_zeros << " g=" << c.odd_zeros;
}

// With g = 8, h = 2 still passes because 4·2 ≤ 8, while h = 3 fails because 12 > 8. Seven zeros
// are too few even with none on the other side, and eight on both sides fit neither order.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, TextDecodeSniff,
    ::testing::Values(SniffCase{0, 8, TextEncoding::utf16LeNoBom}, SniffCase{1, 8, TextEncoding::utf16LeNoBom},
                      SniffCase{2, 8, TextEncoding::utf16LeNoBom}, SniffCase{2, 9, TextEncoding::utf16LeNoBom},
                      SniffCase{3, 8, TextEncoding::utf8}, SniffCase{1, 7, TextEncoding::utf8},
                      SniffCase{0, 7, TextEncoding::utf8}, SniffCase{8, 0, TextEncoding::utf16BeNoBom},
                      SniffCase{8, 1, TextEncoding::utf16BeNoBom}, SniffCase{8, 2, TextEncoding::utf16BeNoBom},
                      SniffCase{7, 1, TextEncoding::utf8}, SniffCase{8, 3, TextEncoding::utf8},
                      SniffCase{7, 0, TextEncoding::utf8}, SniffCase{8, 8, TextEncoding::utf8},
                      SniffCase{0, 0, TextEncoding::utf8}));

// Eight zeros on one side of 4,096 bytes, a share far below 40 %, read as
// UTF-16 in either order.
TEST(TextDecode, EightZerosOnOneSideOfAWholeSampleAreUtf16) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    std::string bytes(4096, 'a');
    // k * 500 is even, so the added 1 puts the zeros at 1, 501 and on to 3501 for little-endian;
    // without it they lie at 0 to 3500 for big-endian.
    for (std::size_t k = 0; k < 8; ++k) bytes[k * 500 + (order == ByteOrder::LittleEndian ? 1 : 0)] = '\0';
    EXPECT_EQ(decode_text(bytes).encoding,
              order == ByteOrder::LittleEndian ? TextEncoding::utf16LeNoBom : TextEncoding::utf16BeNoBom);
    // One byte of each pair is zero already, so the full side stays at eight and the other rises
    // to three once all three pairs are set. 4·3 > 8 then rules UTF-16 out.
    bytes[2001] = bytes[2000] = '\0';  // zeros on both sides: not UTF-16
    bytes[3001] = bytes[3000] = '\0';
    bytes[1001] = bytes[1000] = '\0';
    EXPECT_NE(decode_text(bytes).encoding,
              order == ByteOrder::LittleEndian ? TextEncoding::utf16LeNoBom : TextEncoding::utf16BeNoBom);
  }
}

// UTF-16 without a mark in scripts beyond Latin, whose zero bytes are few,
// those of the ASCII characters: read as UTF-16, every line whole.
TEST(TextDecode, Utf16WithoutAMarkIsReadAsUtf16WhateverItsScript) {
  struct Script {
    const char* name;
    std::string line;  // one line of the text, without its identifiers
  };
  const Script scripts[] = {
      {"japanese", "\xe4\xbc\x9a\xe8\xad\xb0\xe3\x81\xae\xe9\x80\xa3\xe7\xb5\xa1\xe5\x85\x88\xe3\x81\xaf"},
      {"chinese", "\xe4\xbc\x9a\xe8\xae\xae\xe8\x81\x94\xe7\xb3\xbb\xe4\xba\xba\xe4\xb8\x89\xe4\xba\x8c"},
      {"greek",
       "\xce\x95\xcf\x80\xce\xb9\xce\xba\xce\xbf\xce\xb9\xce\xbd\xcf\x89\xce\xbd\xce\xaf\xce\xb1 "
       "\xce\xbc\xce\xb5 \xcf\x84\xce\xbf\xce\xbd"},
      {"russian",
       "\xd0\xa1\xd0\xb2\xd1\x8f\xd0\xb7\xd0\xb0\xd1\x82\xd1\x8c\xd1\x81\xd1\x8f \xd1\x81 "
       "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xbc"},
  };
  for (const Script& script : scripts) {
    // Without identifiers, only line breaks and spaces give zero bytes. The Japanese text then has
    // 40 of them in 320 units, one in eight, and must still be recognised.
    for (const bool with_identifiers : {true, false}) {
      std::string text;
      for (int k = 0; k < 40; ++k) {
        text += script.line;
        if (with_identifiers) text += " jean" + std::to_string(k) + "@exemple.fr 06 12 34 56 " + std::to_string(10 + k);
        text += "\n";
      }
      for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        std::string bytes;
        append_utf16(bytes, text, order);
        const DecodedText d = decode_text(bytes);
        EXPECT_EQ(encoding_json_name(d.encoding),
                  encoding_json_name(order == ByteOrder::LittleEndian ? TextEncoding::utf16LeNoBom
                                                                      : TextEncoding::utf16BeNoBom))
            << script.name << " " << with_identifiers;
        // The right encoding alone is not enough: the text must come back exactly as it was before
        // append_utf16 encoded it.
        EXPECT_EQ(d.text, text) << script.name << " " << with_identifiers;
      }
    }
  }
}

// Texts without zero bytes keep their reading, and zero bytes on one side
// of text that is no well-formed UTF-16 are not read as UTF-16.
TEST(TextDecode, TextsWithoutZeroBytesKeepTheirReading) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  };
  // A hex escape takes in all hex digits that follow it, so a literal is closed after the escape
  // where the next letter is one, as with the e after \xa9. Joining such pieces would change the
  // escape.
  const Case cases[] = {
      {"utf8_japanese", "\xe4\xbc\x9a\xe8\xad\xb0 jean@exemple.fr\n\xe3\x81\xaf\n", TextEncoding::utf8},
      {"utf8_russian", "\xd0\xa1\xd0\xb2\xd1\x8f\xd0\xb7\xd1\x8c 06 12 34 56 78\n", TextEncoding::utf8},
      {"utf8_greek", "\xce\x95\xcf\x80\xce\xb9 \xce\xbc\xce\xb5\n", TextEncoding::utf8},
      {"utf8_french",
       "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
       "e\n",
       TextEncoding::utf8},
      {"ascii_even_length", "nom;prenom\nDupont;Jean\n", TextEncoding::utf8},
      {"windows1252_french",
       "Caf\xe9 cr\xe8me br\xfbl\xe9"
       "e \x80 5\n",
       TextEncoding::windows1252},
      {"windows1252_quotes",
       "\x93"
       "Bonjour\x94 \x96 \xe0 bient\xf4t\n",
       TextEncoding::windows1252},
  };
  for (const Case& c : cases)
    EXPECT_EQ(encoding_json_name(decode_text(c.bytes).encoding), encoding_json_name(c.encoding)) << c.name;
}

// Few zeros on one side make UTF-16 only of well-formed UTF-16: a lone low
// surrogate (DC00) there leaves the text to the other readings.
TEST(TextDecode, FewZerosOnOneSideNeedWellFormedUtf16) {
  // Eight zeros in 24 units, all at odd offsets, are enough for little-endian. The length 16 must
  // be given, since the string would otherwise end at its first zero byte.
  std::string bytes = std::string("a\0b\0c\0d\0e\0f\0g\0h\0", 16) + std::string(32, 'a');
  EXPECT_EQ(decode_text(bytes).encoding, TextEncoding::utf16LeNoBom);
  // Bytes 16 and 17 now form the little-endian unit DC00. The counts would still pass, with h = 1
  // and g = 8, so only the lone surrogate turns UTF-16 down.
  bytes[17] = '\xdc';
  bytes[16] = '\0';
  EXPECT_NE(decode_text(bytes).encoding, TextEncoding::utf16LeNoBom);
}

TEST(TextDecode, OnlyTheFirst4096BytesDecideUtf16) {
  // A little-endian start of 4,096 bytes of letters, then zeros on the "wrong" side.
  std::string bytes;
  // 2,048 units of two bytes fill the sample of 4,096 exactly, so the zeros added next lie outside
  // it. Counted over the whole input, h = 3000 against g = 2048 would not pass as little-endian.
  for (int k = 0; k < 2048; ++k) bytes += std::string("x\0", 2);
  for (int k = 0; k < 3000; ++k) bytes += std::string("\0y", 2);
  const DecodedText d = decode_text(bytes);
  EXPECT_EQ(d.encoding, TextEncoding::utf16LeNoBom);
  // Each x takes one byte and each U+7900 three, which makes 11,048 bytes and shows that the text
  // past the sample is decoded too.
  EXPECT_EQ(d.text.size(), 2048u + 3u * 3000u);
  EXPECT_EQ(d.text.substr(0, 3), "xxx");
  // Each unit 00 79 read little-endian is U+7900.
  EXPECT_EQ(d.text.substr(2048, 3), "\xE7\xA4\x80");
}

// The hundred zeros at odd offsets would mean little-endian in an input of even length. The 201st
// byte prevents that, and as zero bytes are valid UTF-8 the input is read as such.
TEST(TextDecode, OddLengthIsNeverSniffedAsUtf16) {
  std::string bytes;
  for (int k = 0; k < 100; ++k) bytes += std::string("x\0", 2);
  bytes.push_back('x');
  EXPECT_EQ(decode_text(bytes).encoding, TextEncoding::utf8);
}

TEST(TextDecode, ValidUtf8IsTakenOverWithoutCopy) {
  // The string must be too long for the small buffer inside std::string. A short one would change
  // address when moved, and the pointer check below would fail without any copy on the heap.
  std::string bytes(1000, 'a');
  bytes += "\xC3\xA9";
  const char* data = bytes.data();
  const DecodedText d = decode_text(std::move(bytes));
  EXPECT_EQ(d.encoding, TextEncoding::utf8);
  EXPECT_EQ(d.text.data(), data);
}

// No valid multi-byte character stands against the damaged bytes, so this is read as Windows-1252.
// 81, 8D, 8F, 90 and 9D keep their value as code points, 81 giving C2 81, while 80 maps to the
// euro sign, E2 82 AC.
TEST(TextDecode, FiveUndefinedWindows1252BytesBecomeC1Controls) {
  const std::string bytes = "a\x81\x8D\x8F\x90\x9D\x80";
  const DecodedText d = decode_text(bytes);
  EXPECT_EQ(d.encoding, TextEncoding::windows1252);
  EXPECT_EQ(d.text, "a\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xE2\x82\xAC");
  EXPECT_EQ(d.text.find(kFffd), std::string::npos);
}

// After the big-endian mark, D83D DC00 is a pair and gives U+1F400. The second DC00 has no high
// surrogate before it and becomes U+FFFD.
TEST(TextDecode, UnpairedSurrogatesAreNotCountedAsRepairs) {
  const DecodedText d = decode_text(bytes_of({0xFE, 0xFF, 0xD8, 0x3D, 0xDC, 0x00, 0xDC, 0x00}));
  EXPECT_EQ(d.text, "\xF0\x9F\x90\x80" + kFffd);
  EXPECT_EQ(d.repaired, 0u);
}

TEST(TextDecode, Utf16OutputIsValidUtf8) {
  std::string bytes = "\xFF\xFE";
  // Steps of 7 pass through the surrogate range as well, where only the neighbours DBFB and DC02
  // form a pair. The others must be replaced, because UTF-8 cannot hold surrogates.
  for (int u = 0; u < 0x10000; u += 7) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  const DecodedText d = decode_text(bytes);
  EXPECT_TRUE(is_valid_utf8(d.text));
}

TEST(TextDecodeUtf16, ReadsEachByteOrder) {
  // Both inputs hold A, a zero unit, é and a surrogate pair, then a single byte 3D that fills no
  // unit and is dropped. The zero unit is kept as a character, so the expected text needs its
  // length of 8 spelled out.
  const std::string le = bytes_of({0x41, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x3D});
  const std::string be = bytes_of({0x00, 0x41, 0x00, 0x00, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00, 0x3D});
  const std::string expected = std::string("A\0\xC3\xA9\xF0\x9F\x98\x80", 8);
  EXPECT_EQ(decode_utf16(le, ByteOrder::LittleEndian), expected);
  EXPECT_EQ(decode_utf16(be, ByteOrder::BigEndian), expected);
  EXPECT_EQ(decode_utf16(bytes_of({0x3D, 0xD8}), ByteOrder::LittleEndian), kFffd);  // high surrogate last
}

TEST(TextDecodeUtf16, FastPathAgreesWithUnitByUnit) {
  // Runs of ASCII of every length around the four-unit steps, broken by other units.
  std::string le;
  std::string expected;
  // Lengths 0 to 11 cover none, one and two full steps of four units, each with 0 to 3 units left
  // over.
  for (int run = 0; run < 12; ++run) {
    for (int k = 0; k < run; ++k) {
      le += std::string(1, static_cast<char>('a' + k)) + std::string(1, '\0');
      expected.push_back(static_cast<char>('a' + k));
    }
    // The three units after each run differ in which byte shows that they are not ASCII. A check
    // of the low bytes alone would let U+0141 through, and one of the high bytes alone would miss
    // U+00E9 and U+0080.
    le += "\xE9";
    le.push_back('\0');
    expected += "\xC3\xA9";
    le += std::string("\x80\x00", 2);  // U+0080: above ASCII in the low byte only
    expected += "\xC2\x80";
    le += std::string("\x41\x01", 2);  // U+0141: ASCII low byte, non-zero high byte
    expected += "\xC5\x81";
  }
  EXPECT_EQ(decode_utf16(le, ByteOrder::LittleEndian), expected);
  std::string be = le;
  // Swapping the bytes of each unit gives the same text in big-endian order, so the expected
  // string serves for both.
  for (std::size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  EXPECT_EQ(decode_utf16(be, ByteOrder::BigEndian), expected);
}

}  // namespace
}  // namespace velisk::text
