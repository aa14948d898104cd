#include "core/mapping/table_file.h"

#include <cstddef>

#include "core/mapping/encrypted_table.h"
#include "core/mapping/table_text.h"
#include "core/text/decode.h"

namespace velisk {

TableFileForm table_file_form(std::string_view bytes) {
  if (bytes.size() < kTableFileMagic.size()) return TableFileForm::plain;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < kTableFileMagic.size(); ++i)
    differing += static_cast<std::uint8_t>(bytes[i]) != kTableFileMagic[i];
  if (differing == 0) return TableFileForm::encrypted;
  return differing <= 2 ? TableFileForm::damagedEncrypted : TableFileForm::plain;
}

std::optional<std::string> plain_table_text(std::string bytes) {
  text::DecodedText decoded = text::decode_text(std::move(bytes));
  if (decoded.repaired > 0) return std::nullopt;
  const bool utf8 = decoded.encoding == text::TextEncoding::utf8 || decoded.encoding == text::TextEncoding::utf8Bom;
  // The program's own tables keep the values as the data held them, control
  // characters included; they are always UTF-8.
  if (!utf8 && !is_plain_text(decoded.text)) return std::nullopt;
  return std::move(decoded.text);
}

}  // namespace velisk
