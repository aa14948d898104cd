// The mapping-table text reader: a table read, written and read again gives
// the same entries and the same seed.
#include <string>

#include "core/mapping/table_text.h"
#include "fuzz_check.h"

using namespace velisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  Seed fallback{};
  fallback.fill(0x5A);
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

  return 0;
}
