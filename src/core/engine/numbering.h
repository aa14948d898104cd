#pragma once
// Numbered tokens such as CLIENT_1, CLIENT_2: a text followed by a counter.
// Every token of one text shares one counter and one index of original values
// in the table (kind "num:" + text), whichever column, JSON field, detection
// or resolution asks, and for as long as the table lives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/mapping/mapping_table.h"

namespace velisk::engine {

// "num:" followed by the numbering text exactly as configured.
std::string numbering_kind(std::string_view text);

// The token of the value known under `key`: the one issued before for that
// key, else the next free number from max(counter, start), skipping numbers
// already issued and tokens reserved from the input. A new token is indexed
// under `key` and every lookup key of `original` not taken yet, and recorded
// as an entry with `original` as the data held it.
std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original);
// The same, for a caller that already has address_key(original): the value's
// addresses are then not read a second time.
std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original,
                                      const std::optional<std::string>& original_address_key);

// Before a run replaces anything: a value made of the text followed by ASCII
// digits only (CLIENT_7, CLIENT_007) is kept whole, so that no token issued
// later equals a value the data already holds. Anything else is ignored.
void reserve_existing_tokens(MappingTable& table, std::string_view text, std::string_view value);

// Indexes a new replacement under the lookup keys of its original value (the
// value itself, its collapsed lower-cased form, its address key) wherever no
// replacement is indexed yet: the first replacement of a key keeps it.
void index_lookup_keys(TableGroup& group, std::string_view replacement, std::string_view original,
                       const std::optional<std::string>& original_address_key);

}  // namespace velisk::engine
