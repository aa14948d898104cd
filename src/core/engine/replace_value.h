#pragma once
// The replacement of one value (a cell, a JSON scalar) by the mode of its
// column or JSON rule. The reversible modes (numbering, fake MAC, fake IP,
// random) record what they issue in the run's table, so a value seen again
// gets the same replacement; mask, fixed, clear and delete record nothing.
#include <optional>
#include <string>
#include <string_view>

#include "core/addresses/address_scan.h"
#include "core/config/settings.h"
#include "core/mapping/mapping_table.h"
#include "core/pseudonyms/network_pseudonyms.h"

namespace velisk::engine {

// The replacement text; none when an address mode finds no address it can
// read (the caller keeps the value as unrecognised) or the mode is delete.
std::optional<std::string> replace_value(const config::Mode& mode, std::string_view value, MappingTable& table,
                                         bool normalize);

// The value with every address found replaced by its pseudonym in the
// address's own case and style, the text around kept; none without addresses.
std::optional<std::string> replace_address_value(std::string_view value, bool want_hardware, bool want_ip,
                                                 MappingTable& table);

// Appends the pseudonym of one found address, written in the address's own
// case and style; the table records it with `original`. `hint`, when given,
// is address_hint of the same address.
void append_address_pseudonym(std::string& out, const AddressSpan& span, std::string_view original, MappingTable& table,
                              const AddressHint* hint = nullptr);
// What the address's derivation finds without the table (see AddressHint);
// `cache` is a table of the same seed whose permutation cache may serve.
AddressHint address_hint(const AddressSpan& span, MappingTable& cache);
// Starts fetching the slots of `table` that append_address_pseudonym with
// that hint will read first.
void prefetch_address_pseudonym(const AddressSpan& span, const MappingTable& table, const AddressHint& hint);

// With normalize: U+0001 followed by the value's white space collapsed and
// letters lower-cased, so that such variants share one key. Else the value.
std::string normalize_value(std::string_view value, bool normalize);
// normalize_value(value, true) written into `key`, whose room is reused.
void assign_normalized(std::string& key, std::string_view value);

// Same variant and same fields.
bool mode_eq(const config::Mode& a, const config::Mode& b);

// The table kind of a random charset: "rand:chiffres", "rand:lettres", "rand:alphanum".
std::string_view random_kind(config::Charset charset);

}  // namespace velisk::engine
