#include "core/engine/numbering.h"

#include <algorithm>
#include <charconv>

#include "core/engine/replace_value.h"
#include "core/mapping/lookup_keys.h"

namespace velisk::engine {
namespace {

constexpr std::string_view kNumberingPrefix = "num:";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Writes text + n into `token`, reusing its buffer.
void build_token(std::string& token, std::string_view text, std::uint64_t n) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  token.assign(text);
  token.append(digits, end);
}

// The next number from max(counter, start) whose token is neither reserved
// nor issued; the counter moves past every number tried.
std::string issue_token(const MappingTable& table, std::string_view kind, TableGroup& group,
                        std::string_view text, std::uint64_t start) {
  group.next_number = std::max(group.next_number, start);
  std::string token;
  for (;;) {
    build_token(token, text, group.next_number);
    ++group.next_number;
    if (!table.is_reserved_token(kind, token) && group.used.insert(token)) return token;
  }
}

// Inserts that equal the key are skipped: the key's replacement is already set.
void index_forms(TableGroup& group, std::string_view replacement, std::string_view key,
                 std::string_view original, std::string_view normalized,
                 const std::optional<std::string>& address) {
  group.by_value.insert(key, replacement);
  if (original != key) group.by_value.insert(original, replacement);
  if (normalized != key) group.by_value.insert(normalized, replacement);
  if (address && *address != key) group.by_value.insert(*address, replacement);
}

}  // namespace

std::string numbering_kind(std::string_view text) {
  std::string kind;
  kind.reserve(kNumberingPrefix.size() + text.size());
  kind.append(kNumberingPrefix).append(text);
  return kind;
}

ValueKeys::ValueKeys(std::string_view value, bool normalize)
    : value_(value), address_(address_key(value)) {
  if (normalize) normalized_ = normalize_value(value, true);
  key_ = address_ ? std::string_view(*address_) : normalize ? std::string_view(normalized_) : value_;
}

void ValueKeys::index(TableGroup& group, std::string_view replacement) const {
  if (!normalized_.empty()) {
    index_forms(group, replacement, key_, value_, normalized_, address_);
    return;
  }
  index_forms(group, replacement, key_, value_, normalize_value(value_, true), address_);
}

std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      const ValueKeys& keys) {
  const std::string kind = numbering_kind(text);
  TableGroup& group = table.group(kind);
  if (auto found = group.by_value.find(keys.key())) return std::string(*found);
  std::string token = issue_token(table, kind, group, text, start);
  keys.index(group, token);
  table.append_entry(kind, token, keys.value());
  return token;
}

std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original) {
  const std::string kind = numbering_kind(text);
  TableGroup& group = table.group(kind);
  if (auto found = group.by_value.find(key)) return std::string(*found);
  std::string token = issue_token(table, kind, group, text, start);
  index_forms(group, token, key, original, normalize_value(original, true), address_key(original));
  table.append_entry(kind, token, original);
  return token;
}

void reserve_existing_tokens(MappingTable& table, std::string_view text, std::string_view value) {
  if (value.size() <= text.size() || !value.starts_with(text)) return;
  const std::string_view tail = value.substr(text.size());
  if (!std::all_of(tail.begin(), tail.end(), is_ascii_digit)) return;
  table.add_reserved_token(numbering_kind(text), value);
}

}  // namespace velisk::engine
