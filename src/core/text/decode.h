#pragma once
// File bytes to text: the encoding is chosen from the bytes alone.
#include <cstdint>
#include <string>

#include "core/text/encoding.h"

namespace velisk::text {

struct DecodedText {
  std::string text;  // valid UTF-8, without byte-order mark
  TextEncoding encoding = TextEncoding::utf8;
  std::uint64_t repaired = 0;  // damaged UTF-8 sequences replaced by U+FFFD
};

// Takes the buffer over: pass it with std::move so that valid UTF-8 without a
// mark becomes the text without a copy. Never fails.
DecodedText decode_text(std::string bytes);

}  // namespace velisk::text
