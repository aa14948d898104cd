#pragma once
// How a replacement is written back into its cell: in double quotes where
// the separator, a quote or a line break would otherwise break the record,
// and padded to the field's width in fixed-width text.
#include <cstddef>
#include <string>
#include <string_view>

namespace velisk::engine {

// Whether `text` holds any of a handful of `bytes`, looking once at each of
// its bytes (find_first_of looks the set up anew for every one).
bool holds_byte_of(std::string_view text, std::string_view bytes);

// Whether a replacement goes between double quotes: always for a cell quoted
// in the source, and with quotes on when it holds a quote, a line break or the
// separator.
bool needs_quotes(std::string_view replacement, bool cell_was_quoted, bool quotes_on, std::string_view separator);

// A double quote, the value with every double quote doubled, a double quote.
std::string quoted_form(std::string_view value);

// Characters as fixed positions count them: one per byte that does not
// continue a UTF-8 sequence.
std::size_t fixed_width_chars(std::string_view text);

// `field` padded with spaces to `width` characters; true when it is wider
// already and is left as it is.
bool pad_fixed_field(std::string& field, std::size_t width);

}  // namespace velisk::engine
