// The mapping-table readers: the bytes of a file, taken as the import takes
// them, and the table text. A table read, written and read again gives the
// same entries and the same seed, and its plain file reads back as that text.
#include <string>

#include "core/mapping/table_file.h"
#include "core/mapping/table_text.h"
#include "core/text/utf8.h"
#include "fuzz_check.h"

using namespace velisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  Seed fallback{};
  fallback.fill(0x5A);
  if (table_file_form(text) == TableFileForm::plain)
    if (const auto plain = plain_table_text(std::string(text))) {
      FUZZ_CHECK(text::is_valid_utf8(*plain));
      (void)parse_table_text(*plain, fallback);
    }

  const auto parsed = parse_table_text(text, fallback);
  if (!parsed) return 0;
  const MappingTable& table = parsed->table;

  const std::string written = write_table_text(table);
  const auto again = parse_table_text(written, Seed{});
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->table.seed() == table.seed());
  FUZZ_CHECK(again->ignored == 0);
  const TableEntries& a = table.entries();
  const TableEntries& b = again->table.entries();
  FUZZ_CHECK(a.size() == b.size());
  for (std::size_t i = 0; i < a.size(); ++i) FUZZ_CHECK(a[i] == b[i]);

  // Values read from a file are UTF-8: the program's plain file of such a table imports again.
  if (text::is_valid_utf8(text)) {
    const std::string file = "\xEF\xBB\xBF" + written;
    FUZZ_CHECK(table_file_form(file) == TableFileForm::plain);
    const auto plain = plain_table_text(file);
    FUZZ_CHECK(plain && *plain == written);
  }
  return 0;
}
