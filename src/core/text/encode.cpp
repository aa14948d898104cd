/*
 * Turns UTF-8 text into file bytes by one switch on the encoding: UTF-8 is copied as it is, the
 * four UTF-16 forms share a helper that differs only in mark and byte order, and only the
 * Windows-1252 path can set `unmappable`.
 */
#include "core/text/encode.h"

#include "core/text/utf16.h"
#include "core/text/utf8.h"
#include "core/text/windows1252.h"

namespace velisk::text {
namespace {

EncodedText utf16_with(std::string_view mark, std::string_view text, ByteOrder order) {
  EncodedText out;
  // Enough for valid UTF-8: characters of one, two, three and four bytes become two, two, two and
  // four.
  out.bytes.reserve(mark.size() + 2 * text.size());
  out.bytes.append(mark);
  append_utf16(out.bytes, text, order);
  return out;
}

}  // namespace

EncodedText encode_text(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8: return {std::string(text), false};
    case TextEncoding::utf8Bom: {
      EncodedText out;
      out.bytes.reserve(3 + text.size());
      out.bytes.append("\xEF\xBB\xBF");
      out.bytes.append(text);
      return out;
    }
    case TextEncoding::utf16Le: return utf16_with("\xFF\xFE", text, ByteOrder::LittleEndian);
    case TextEncoding::utf16Be: return utf16_with("\xFE\xFF", text, ByteOrder::BigEndian);
    case TextEncoding::utf16LeNoBom: return utf16_with({}, text, ByteOrder::LittleEndian);
    case TextEncoding::utf16BeNoBom: return utf16_with({}, text, ByteOrder::BigEndian);
    case TextEncoding::windows1252: {
      // ASCII bytes are the same in Windows-1252, so nothing needs mapping.
      if (is_ascii(text)) return {std::string(text), false};
      EncodedText out;
      out.bytes.reserve(text.size());
      out.unmappable = append_windows1252(out.bytes, text);
      return out;
    }
  }
  // Reached only by a value outside the enumeration.
  return {std::string(text), false};
}

}  // namespace velisk::text
