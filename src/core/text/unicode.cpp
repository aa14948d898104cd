/*
 * Asks ICU's character database about a single code point, so the answers follow the Unicode
 * version of the linked ICU.
 */
#include "core/text/unicode.h"

#include <unicode/uchar.h>

namespace velisk::text {

bool is_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }

bool is_numeric(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

}  // namespace velisk::text
