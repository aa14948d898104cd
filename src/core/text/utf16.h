#pragma once
// UTF-16 in either byte order, to and from UTF-8 text.
#include <string>
#include <string_view>

namespace velisk::text {

enum class ByteOrder { LittleEndian, BigEndian };

// Decodes UTF-16 code units: an odd last byte is ignored, a zero unit stays
// U+0000, and a surrogate that is not part of a pair becomes U+FFFD (the unit
// after an unpaired high surrogate is read again).
std::string decode_utf16(std::string_view bytes, ByteOrder order);

// Appends the UTF-16 code units of UTF-8 text in the given byte order;
// characters above U+FFFF become surrogate pairs.
void append_utf16(std::string& out, std::string_view text, ByteOrder order);

}  // namespace velisk::text
