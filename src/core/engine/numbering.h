#pragma once
// Numbered tokens such as CLIENT_1, CLIENT_2: a text followed by a counter.
// Every token of one text shares one counter and one index of original values
// in the table (kind "num:" + text), whichever column, JSON field, detection
// or resolution asks, and for as long as the table lives.
#include <array>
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
// already issued and tokens reserved from the input. Past 2^64 - 1 the search
// goes on from start rather than wrapping to 0. A new token is indexed
// under `key` and every lookup key of `original` not taken yet, and recorded
// as an entry with `original` as the data held it.
std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original);

// How many numbers the new tokens issued on this thread tried, taken or
// skipped: what shows numbering to stay linear in the values.
std::uint64_t numbers_tried_on_thread();

// The lookup keys besides its own key that a new token of a detection's
// match is indexed under, in order: the match itself, its normalized form,
// its address key, each left out when it equals the key. The room of the
// computed forms is reused from one match to the next.
struct MatchForms {
  std::string normalized;
  std::optional<std::string> address;
  std::array<std::string_view, 3> texts{};
  std::size_t count = 0;
  void collect(std::string_view key, std::string_view original);
};

// A match's key and other forms (see MatchForms) hashed ahead, away from the
// table, with a hash key of the same seed; the texts are the caller's.
struct MatchKeys {
  mapping::HashedKey key;
  std::array<mapping::HashedKey, 3> forms{};
  std::size_t count = 0;
};

// The token that one text's next new value would try first, hashed and its
// slot in the issued set fetched when the token before was issued, so that
// the fetch is done by the time the next new value comes.
struct NextToken {
  std::uint64_t number = 0;
  std::string token;
  std::uint32_t hash = 0;
  bool set = false;
};

// next_numbered_replacement(table, text, start, key, original) of a match
// whose keys were worked out ahead; `group` is table.group(kind) and `kind`
// numbering_kind(text). `ahead`, kept by the caller for this text alone
// from one call to the next, may spare the wait for the issued set.
std::string next_numbered_replacement(MappingTable& table, TableGroup& group, std::string_view kind,
                                      std::string_view text, std::uint64_t start, const MatchKeys& keys,
                                      std::string_view original, NextToken* ahead = nullptr);
// The same for a value of a numbered column whose key alone was hashed
// ahead: most values are found under it, and a new token gathers the other
// forms from the original.
std::string next_numbered_replacement(MappingTable& table, TableGroup& group, std::string_view kind,
                                      std::string_view text, std::uint64_t start, const mapping::HashedKey& key,
                                      std::string_view original, NextToken* ahead = nullptr);
// The same, appended to `out`.
void append_numbered_replacement(std::string& out, MappingTable& table, TableGroup& group, std::string_view kind,
                                 std::string_view text, std::uint64_t start, const mapping::HashedKey& key,
                                 std::string_view original, NextToken* ahead = nullptr);
// Starts fetching what those calls read: with `second`, once the first fetch
// is in, the strings that the key's look-up compares with.
void prefetch_numbered(const TableGroup& group, const MatchKeys& keys, bool second);
void prefetch_numbered(const TableGroup& group, const mapping::HashedKey& key, bool second);

// The key a cell or JSON value is looked up under (its address key when it is
// one whole address, else its normalized form or the value itself), computed
// once with the other forms a new replacement of the value is indexed under.
class ValueKeys {
 public:
  ValueKeys(std::string_view value, bool normalize);
  ~ValueKeys();
  ValueKeys(const ValueKeys&) = delete;
  ValueKeys& operator=(const ValueKeys&) = delete;

  std::string_view value() const { return value_; }
  std::string_view key() const { return key_; }
  const std::optional<std::string>& address() const { return address_; }

  // Indexes a new replacement under the key, then under each lookup key of
  // the value (itself, its collapsed lower-cased form, its address key) that
  // has none yet: the first replacement of a key keeps it.
  void index(TableGroup& group, std::string_view replacement) const;

 private:
  std::string_view value_;
  std::optional<std::string> address_;
  // normalize_value(value, true) once known, else empty. It is written in the
  // thread's buffer, whose room serves one value after another, unless
  // another ValueKeys holds that buffer.
  std::string own_;
  std::string* normalized_ = &own_;
  bool borrowed_ = false;
  std::string_view key_;
};

// The token next_numbered_replacement would issue for a value that has none
// yet, without touching the table.
std::string peek_numbered_token(const MappingTable& table, std::string_view text, std::uint64_t start);

// next_numbered_replacement for a value under its own lookup key.
std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      const ValueKeys& keys);
// The same with the group known, as for a match's keys above: `key` is
// keys.key() hashed under the table's hash key, looked for once.
std::string next_numbered_replacement(MappingTable& table, TableGroup& group, std::string_view kind,
                                      std::string_view text, std::uint64_t start, const ValueKeys& keys,
                                      const mapping::HashedKey& key, NextToken* ahead = nullptr);

// Before a run replaces anything: a value made of the text followed by ASCII
// digits only (CLIENT_7, CLIENT_007) is kept whole, so that no token issued
// later equals a value the data already holds. Anything else is ignored.
void reserve_existing_tokens(MappingTable& table, std::string_view text, std::string_view value);
// Whether reserve_existing_tokens would keep `value`.
bool has_token_shape(std::string_view text, std::string_view value);

}  // namespace velisk::engine
