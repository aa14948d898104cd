#pragma once
// What the bytes of a table file hold before any password is asked for: an
// encrypted table, one whose magic got damaged, or a plain table text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velisk {

enum class TableFileForm : std::uint8_t {
  encrypted,         // begins with the magic
  damagedEncrypted,  // begins with the magic but for one or two of its bytes
  plain,             // anything else: a table text
};

// A file whose first eight bytes are one or two bytes away from the magic is
// an encrypted table that got damaged: read as text, its random bytes would
// make rows of their own.
TableFileForm table_file_form(std::string_view bytes);

// The text of a plain table file, its encoding found as for any text file;
// nothing when the bytes are not text: damaged UTF-8, or, in a file of
// another encoding (which the program never writes), a control character
// other than tab, LF and CR.
std::optional<std::string> plain_table_text(std::string bytes);

}  // namespace velisk
