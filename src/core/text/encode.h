#pragma once
// Text to file bytes in a given encoding, mark included.
#include <string>
#include <string_view>

#include "core/text/encoding.h"

namespace velisk::text {

struct EncodedText {
  std::string bytes;
  bool unmappable = false;  // some character was written as a character reference
};

// Line endings are left as they are. Never fails.
EncodedText encode_text(std::string_view text, TextEncoding encoding);

}  // namespace velisk::text
