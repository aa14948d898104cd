// File bytes to text: whatever the bytes, the text is valid UTF-8 without a
// mark, and the validators, the repair and composition agree with each other.
#include <string>

#include "core/text/decode.h"
#include "core/text/encode.h"
#include "core/text/nfc.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"
#include "fuzz_check.h"

using namespace velisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);

  const bool valid = text::is_valid_utf8(bytes);
  FUZZ_CHECK(valid == text::detail::is_valid_utf8_portable(bytes));
  const text::Utf8Stats stats = text::count_utf8_stats(bytes);
  FUZZ_CHECK(valid == (stats.invalid == 0));
  std::string repaired;
  FUZZ_CHECK(text::append_repaired_utf8(repaired, bytes) == stats.invalid);
  FUZZ_CHECK(text::is_valid_utf8(repaired));
  if (valid) FUZZ_CHECK(repaired == bytes);

  for (const auto order : {text::ByteOrder::LittleEndian, text::ByteOrder::BigEndian})
    FUZZ_CHECK(text::is_valid_utf8(text::decode_utf16(bytes, order)));

  const text::DecodedText decoded = text::decode_text(std::string(bytes));
  FUZZ_CHECK(text::is_valid_utf8(decoded.text));
  // The mark is taken off; a U+FEFF after it (or after a UTF-16 mark) is text.
  if (decoded.encoding == text::TextEncoding::utf8) FUZZ_CHECK(!decoded.text.starts_with("\xEF\xBB\xBF"));

  // Written back with a mark, the text reads the same.
  for (const auto encoding : {text::TextEncoding::utf8Bom, text::TextEncoding::utf16Le, text::TextEncoding::utf16Be}) {
    const text::EncodedText encoded = text::encode_text(decoded.text, encoding);
    FUZZ_CHECK(text::decode_text(encoded.bytes).text == decoded.text);
  }
  (void)text::encode_text(decoded.text, text::TextEncoding::windows1252);

  const std::string composed = text::nfc_copy(decoded.text);
  FUZZ_CHECK(text::is_valid_utf8(composed));
  FUZZ_CHECK(text::nfc_copy(composed) == composed);
  // A short piece size makes the ICU calls cut the text at many places (a cut
  // inside a long run of combining marks may compose differently, so only
  // the form is checked).
  FUZZ_CHECK(text::is_valid_utf8(text::nfc_copy(decoded.text, 7)));
  return 0;
}
