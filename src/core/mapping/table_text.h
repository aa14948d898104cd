#pragma once
// The saved form of a mapping table: a semicolon-separated text with a header
// line, one row for the seed and one row per entry, every cell quoted so that
// a spreadsheet opens it as it stands. The reader also takes what people and
// spreadsheets make of it: comma or tab separators, missing quotes, a missing
// type column.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/mapping/mapping_table.h"

namespace velisk {

inline constexpr std::string_view kTableTextHeader = "identifiant;valeur_originale;type";
inline constexpr std::string_view kSeedRowType = "meta:graine";

// Header, seed row, then one row per entry in table order, each line ended by
// CR LF. Reads the entries and the seed only.
std::string write_table_text(const MappingTable& table);
// The same text appended to `out`, which grows once to hold it.
void append_table_text(std::string& out, const MappingTable& table);

// The cell of an identifier or an original value: an apostrophe before a
// value that a spreadsheet would take for a formula, double quotes doubled,
// the whole in double quotes.
std::string quote_table_cell(std::string_view value);

// Undoes the apostrophe of quote_table_cell: removed when the cell starts with
// one followed by a formula character or another apostrophe.
std::string_view strip_formula_guard(std::string_view cell);

// Whether UTF-8 text holds no control character but tab, LF and CR (no other
// C0 control, no DEL, no C1 control).
bool is_plain_text(std::string_view text);

struct ParsedTable {
  MappingTable table;
  std::uint64_t ignored = 0;  // rows whose identifier equals their original value
};

// The table a text describes, its indexes rebuilt from its rows; nothing when
// the text is not a table: no row gives an entry or a seed. A row without a
// type is taken only when both its cells are plain text. `fallback_seed`
// becomes the seed when no row carries a usable one (the caller draws it from
// the random generator).
std::optional<ParsedTable> parse_table_text(std::string_view text, const Seed& fallback_seed);

}  // namespace velisk
