/*
 * Checks the Windows-1252 table in both directions, and then the decoder and encoder that work on
 * whole texts. Single bytes are decoded and compared with what the system's iconv gives, except
 * for five bytes that iconv refuses, where the expected character is built with append_utf8. The
 * table is then followed from byte to character and back, and a 512-byte text goes through
 * decode_text and encode_text.
 */
#include "core/text/windows1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "core/text/decode.h"
#include "core/text/encode.h"
#include "core/text/utf8.h"

namespace velisk::text {
namespace {

bool is_undefined_in_code_page(unsigned b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// glibc's converter knows the code page but refuses its five undefined bytes.
std::string iconv_cp1252(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  // Neither marker can equal one decoded character, so a missing converter or a refusal fails the
  // comparison.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  std::size_t il = 1;
  std::size_t ol = sizeof out;
  const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return "<refused>";
  // iconv moves op past what it wrote, so the length is op - out: byte 0x80 gives the three bytes
  // E2 82 AC, and byte 0 gives a one-byte string.
  return std::string(out, static_cast<std::size_t>(op - out));
}

TEST(TextWindows1252, TableAgreesWithTheSystemConverterOutsideTheHoles) {
  for (unsigned b = 0; b < 256; ++b) {
    const std::string ours = decode_windows1252(std::string(1, static_cast<char>(b)));
    // A hole decodes to the control character of the same number: 0x81 becomes U+0081, written C2
    // 81.
    if (is_undefined_in_code_page(b)) {
      std::string c1;
      append_utf8(c1, b);
      EXPECT_EQ(ours, c1) << std::hex << b;
    } else {
      EXPECT_EQ(ours, iconv_cp1252(static_cast<unsigned char>(b))) << std::hex << b;
    }
  }
}

TEST(TextWindows1252, EveryByteComesBackFromItsCharacter) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = windows1252_byte(windows1252_char(static_cast<unsigned char>(b)));
    ASSERT_TRUE(byte.has_value()) << std::hex << b;
    EXPECT_EQ(*byte, b);
  }
}

TEST(TextWindows1252, AllBytesRoundTripThroughDecodeAndEncode) {
  std::string bytes;
  for (unsigned b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  bytes += bytes;  // long enough for the eight-byte steps in both halves
  const DecodedText d = decode_text(bytes);
  // Byte 0x80 follows 0x7F here, which is not valid UTF-8.
  ASSERT_EQ(d.encoding, TextEncoding::windows1252);
  const EncodedText e = encode_text(d.text, TextEncoding::windows1252);
  EXPECT_EQ(e.bytes, bytes);
  EXPECT_FALSE(e.unmappable);
}

TEST(TextWindows1252, CharactersWithoutAByteHaveNone) {
  // U+0080 and U+009F have no byte because 0x80 and 0x9F stand for other characters.
  for (const char32_t c :
       {char32_t{0x80}, char32_t{0x9F}, char32_t{0x100}, char32_t{0x3A9}, char32_t{0xFFFD}, char32_t{0x1F600}}) {
    EXPECT_FALSE(windows1252_byte(c).has_value()) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace velisk::text
