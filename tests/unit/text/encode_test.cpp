/*
 * Pins the exact bytes encode_text writes and its flag for characters the target encoding cannot
 * hold. The first suite compares output with a table of texts, byte order marks included. The
 * second passes the output to decode_text, which gets no hint of the encoding, and expects the
 * same text and encoding back. The last test ties the enumerators to their numbers, JSON names and
 * labels.
 */
#include "core/text/encode.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/decode.h"

#include "bytes_of.h"

namespace velisk::text {
namespace {

using testing::bytes_of;

struct EncodeCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  std::string text;
  TextEncoding encoding;
  // Expected output, mark included. Bytes holding a zero are built with bytes_of, because a plain
  // literal converted to std::string stops at its first NUL.
  std::string bytes;
  // True when a character had no byte in the target and was written as a decimal reference, as
  // U+03A9 becomes &#937;.
  bool unmappable;
};

class TextEncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(TextEncodeCases, WritesBytesAndFlag) {
  const EncodeCase& c = GetParam();
  const EncodedText e = encode_text(c.text, c.encoding);
  EXPECT_EQ(e.bytes, c.bytes);
  EXPECT_EQ(e.unmappable, c.unmappable);
}

// Lies above U+FFFF, so UTF-16 needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose top ten
// bits give D83D and low ten bits DE00.
const std::string kSmiley = "\xF0\x9F\x98\x80";  // U+1F600

// In Windows-1252, byte 0x80 is the euro sign, so U+0080 has no byte left and becomes &#128; with
// the flag set. The five code points whose bytes are unassigned there, such as U+0081, pass
// through as the equal byte without the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEncodeCases,
    ::testing::Values(
        EncodeCase{"empty_utf8", "", TextEncoding::utf8, "", false},
        EncodeCase{"empty_utf8bom", "", TextEncoding::utf8Bom, "\xEF\xBB\xBF", false},
        EncodeCase{"empty_utf16le", "", TextEncoding::utf16Le, "\xFF\xFE", false},
        EncodeCase{"empty_utf16be", "", TextEncoding::utf16Be, "\xFE\xFF", false},
        EncodeCase{"empty_utf16le_nobom", "", TextEncoding::utf16LeNoBom, "", false},
        EncodeCase{"empty_utf16be_nobom", "", TextEncoding::utf16BeNoBom, "", false},
        EncodeCase{"empty_windows1252", "", TextEncoding::windows1252, "", false},
        EncodeCase{"pair_utf16be", "A" + kSmiley, TextEncoding::utf16Be,
                   bytes_of({0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), false},
        EncodeCase{"pair_utf16le_nobom", "A" + kSmiley, TextEncoding::utf16LeNoBom,
                   bytes_of({0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), false},
        EncodeCase{"accent_utf16be_nobom", "\xC3\xA9\xE2\x82\xAC", TextEncoding::utf16BeNoBom,
                   bytes_of({0x00, 0xE9, 0x20, 0xAC}), false},
        // A text's own U+FEFF is kept behind the mark.
        EncodeCase{"own_mark_utf8bom", "\xEF\xBB\xBFx", TextEncoding::utf8Bom, "\xEF\xBB\xBF\xEF\xBB\xBFx", false},
        EncodeCase{"own_mark_utf16le", "\xEF\xBB\xBFx", TextEncoding::utf16Le,
                   bytes_of({0xFF, 0xFE, 0xFF, 0xFE, 0x78, 0x00}), false},
        EncodeCase{"line_endings_kept", "a\r\nb\rc\n", TextEncoding::utf8Bom,
                   "\xEF\xBB\xBF"
                   "a\r\nb\rc\n",
                   false},
        EncodeCase{"ascii_windows1252", "plain\r\n", TextEncoding::windows1252, "plain\r\n", false},
        EncodeCase{"euro_windows1252", "\xE2\x82\xAC", TextEncoding::windows1252, "\x80", false},
        EncodeCase{"e_acute_windows1252", "caf\xC3\xA9", TextEncoding::windows1252, "caf\xE9", false},
        EncodeCase{"u0080_windows1252", "\xC2\x80", TextEncoding::windows1252, "&#128;", true},
        EncodeCase{"omega_windows1252", "\xCE\xA9", TextEncoding::windows1252, "&#937;", true},
        EncodeCase{"fffd_windows1252", "a\xEF\xBF\xBD", TextEncoding::windows1252, "a&#65533;", true},
        EncodeCase{"smiley_windows1252", kSmiley, TextEncoding::windows1252, "&#128512;", true},
        EncodeCase{"holes_windows1252", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", TextEncoding::windows1252,
                   "\x81\x8D\x8F\x90\x9D", false},
        EncodeCase{"fffd_utf16le", "\xEF\xBF\xBD", TextEncoding::utf16LeNoBom, bytes_of({0xFD, 0xFF}), false},
        EncodeCase{"nul_kept_utf16be", std::string("\0", 1), TextEncoding::utf16BeNoBom, bytes_of({0x00, 0x00}),
                   false}),
    [](const auto& p) { return std::string(p.param.name); });

// What encode_text writes, decode_text reads back as the same text and encoding.
struct RoundTrip {
  TextEncoding encoding;
  // Must be fully encodable in the encoding beside it, since the test refuses a set flag.
  std::string text;
};

class TextEncodeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TextEncodeRoundTrip, DecodesBackToTheSameTextAndEncoding) {
  const RoundTrip& r = GetParam();
  const EncodedText e = encode_text(r.text, r.encoding);
  EXPECT_FALSE(e.unmappable);
  const DecodedText d = decode_text(e.bytes);
  EXPECT_EQ(d.text, r.text);
  EXPECT_EQ(encoding_json_name(d.encoding), encoding_json_name(r.encoding));
  // kWide holds a genuine U+FFFD, which must not be counted as a repair.
  EXPECT_EQ(d.repaired, 0u);
}

// The literal is split after \xB8 because a hex escape takes as many hex digits as follow, and
// would swallow the "be" of "benhavn". Its characters all exist in Windows-1252.
const std::string kMixed =
    "Nom;Pr\xC3\xA9nom;Ville\r\nD\xC3\xBCrer;\xC3\x89lo\xC3\xAFse;K\xC3\xB8"
    "benhavn\r\n";
// Omega, the smiley and the Chinese character have no Windows-1252 byte, so that encoding gets
// kMixed instead. Must stay below kMixed and kSmiley, which have to be constructed first.
const std::string kWide = kMixed + "\xCE\xA9 \xE2\x82\xAC " + kSmiley + " \xE4\xB8\xAD\xEF\xBF\xBD end";

// utf8Bom appears twice, so the index keeps the names unique: utf8Bom_1 and utf8Bom_2. The second
// text starts with its own U+FEFF, and decoding must strip one mark and keep the other.
INSTANTIATE_TEST_SUITE_P(
    EveryEncoding, TextEncodeRoundTrip,
    ::testing::Values(RoundTrip{TextEncoding::utf8, kWide}, RoundTrip{TextEncoding::utf8Bom, kWide},
                      RoundTrip{TextEncoding::utf8Bom, "\xEF\xBB\xBF" + kWide}, RoundTrip{TextEncoding::utf16Le, kWide},
                      RoundTrip{TextEncoding::utf16Be, kWide}, RoundTrip{TextEncoding::utf16LeNoBom, kWide},
                      RoundTrip{TextEncoding::utf16BeNoBom, kWide},
                      RoundTrip{TextEncoding::windows1252, kMixed + "\xE2\x80\x9C"
                                                                    "quote\xE2\x80\x9D \xC5\x92"}),
    [](const auto& p) { return std::string(encoding_json_name(p.param.encoding)) + "_" + std::to_string(p.index); });

TEST(TextEncoding, NamesAndLabels) {
  const struct {
    TextEncoding e;
    const char* json;
    const char* label;
  } rows[] = {{TextEncoding::utf8, "utf8", "UTF-8"},
              {TextEncoding::utf8Bom, "utf8Bom", "UTF-8 (BOM)"},
              {TextEncoding::utf16Le, "utf16Le", "UTF-16 LE"},
              {TextEncoding::utf16Be, "utf16Be", "UTF-16 BE"},
              {TextEncoding::utf16LeNoBom, "utf16LeNoBom", "UTF-16 LE (sans BOM)"},
              {TextEncoding::utf16BeNoBom, "utf16BeNoBom", "UTF-16 BE (sans BOM)"},
              {TextEncoding::windows1252, "windows1252", "Windows-1252"}};
  int index = 0;
  for (const auto& row : rows) {
    // Rows must follow the enumerators' numeric order, 0 to 6; a value inserted in the middle of
    // the enum fails here.
    EXPECT_EQ(static_cast<int>(row.e), index++);
    EXPECT_EQ(encoding_json_name(row.e), row.json);
    EXPECT_EQ(encoding_label(row.e), row.label);
    EXPECT_EQ(encoding_from_json_name(row.json), row.e);
  }
  // A label is not accepted as a JSON name, and neither is an empty string.
  EXPECT_FALSE(encoding_from_json_name("UTF-8").has_value());
  EXPECT_FALSE(encoding_from_json_name("").has_value());
}

}  // namespace
}  // namespace velisk::text
