#include "core/engine/numbering.h"

#include <algorithm>
#include <charconv>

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

}  // namespace

std::string numbering_kind(std::string_view text) {
  std::string kind;
  kind.reserve(kNumberingPrefix.size() + text.size());
  kind.append(kNumberingPrefix).append(text);
  return kind;
}

void index_lookup_keys(TableGroup& group, std::string_view replacement, std::string_view original,
                       const std::optional<std::string>& original_address_key) {
  group.by_value.insert(original, replacement);
  std::string collapsed;
  collapsed.reserve(original.size() + 1);
  collapsed.push_back('\x01');
  collapsed += collapse_whitespace(original, true);
  group.by_value.insert(collapsed, replacement);
  if (original_address_key) group.by_value.insert(*original_address_key, replacement);
}

std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original,
                                      const std::optional<std::string>& original_address_key) {
  const std::string kind = numbering_kind(text);
  TableGroup& group = table.group(kind);
  if (auto found = group.by_value.find(key)) return std::string(*found);

  group.next_number = std::max(group.next_number, start);
  std::string token;
  do {
    build_token(token, text, group.next_number);
    ++group.next_number;
  } while (group.used.contains(token) || table.is_reserved_token(kind, token));

  group.used.insert(token);
  group.by_value.insert(key, token);
  index_lookup_keys(group, token, original, original_address_key);
  table.append_entry(kind, token, original);
  return token;
}

std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original) {
  // The address key is read only when a new token has to be indexed.
  const std::string kind = numbering_kind(text);
  if (const TableGroup* group = table.find_group(kind))
    if (auto found = group->by_value.find(key)) return std::string(*found);
  return next_numbered_replacement(table, text, start, key, original, address_key(original));
}

void reserve_existing_tokens(MappingTable& table, std::string_view text, std::string_view value) {
  if (value.size() <= text.size() || !value.starts_with(text)) return;
  const std::string_view tail = value.substr(text.size());
  if (!std::all_of(tail.begin(), tail.end(), is_ascii_digit)) return;
  table.add_reserved_token(numbering_kind(text), value);
}

}  // namespace velisk::engine
