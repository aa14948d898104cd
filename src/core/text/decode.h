#pragma once
// File bytes to text: the encoding is chosen from the bytes alone.
#include <cstdint>
#include <string>

#include "core/text/byte_facts.h"
#include "core/text/encoding.h"

namespace velisk::text {

struct DecodedText {
  std::string text;  // valid UTF-8, without byte-order mark
  TextEncoding encoding = TextEncoding::utf8;
  std::uint64_t repaired = 0;  // damaged UTF-8 sequences replaced by U+FFFD
};

// Takes the buffer over: pass it with std::move so that valid UTF-8 without a
// mark becomes the text without a copy. Never fails. `facts`, when given, are
// those of these very bytes: their validity is not checked a second time.
DecodedText decode_text(std::string bytes, const ByteFacts* facts = nullptr);

}  // namespace velisk::text
