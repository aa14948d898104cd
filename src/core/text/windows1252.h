#pragma once
// Windows-1252 after the table of the WHATWG Encoding Standard: every byte has
// a character (81, 8D, 8F, 90 and 9D stand for the C1 controls of the same value).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::text {

// The character that a byte stands for.
char32_t windows1252_char(unsigned char byte);
// The byte that stands for a character, if there is one.
std::optional<unsigned char> windows1252_byte(char32_t c);

// Every byte converted to its character, as UTF-8.
std::string decode_windows1252(std::string_view bytes);

// Appends the Windows-1252 bytes of valid UTF-8 text; a character without a
// byte is written as "&#" decimal ";". Returns true when that happened.
bool append_windows1252(std::string& out, std::string_view text);

}  // namespace velisk::text
