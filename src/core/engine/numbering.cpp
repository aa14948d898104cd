#include "core/engine/numbering.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "core/engine/replace_value.h"
#include "core/mapping/lookup_keys.h"
#include "core/memory/thread_owned.h"

namespace velisk::engine {
namespace {

constexpr std::string_view kNumberingPrefix = "num:";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The normalized form of the value being looked up: every cell of a
// normalized column needs one, and reusing the room spares an allocation each.
struct KeyBuffer {
  std::string text;
  bool taken = false;
};
KeyBuffer& key_buffer() {
  static memory::ThreadOwned<KeyBuffer> buffer;
  return buffer.get();
}
// Past this, the room is given back rather than kept for the thread.
constexpr std::size_t kKeptKeyRoom = 4096;

// Writes text + n into `token`, reusing its buffer.
void build_token(std::string& token, std::string_view text, std::uint64_t n) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  token.assign(text);
  token.append(digits, end);
}

// The lookup keys a new replacement is indexed under besides the value's own
// key, each hashed once with its slot fetched ahead; they own the forms they
// compute.
struct OtherForms {
  MatchForms texts;  // the forms computed here, which the keys point into
  std::array<mapping::HashedKey, 3> keys{};
  std::size_t count = 0;

  // Inserts that equal the key are skipped: the key's replacement is already set.
  void add(const mapping::StringMap& index, std::string_view key, std::string_view form) {
    if (form != key) keys[count++] = index.announce(form);
  }
  // The value itself, its normalized form (computed here when none is known)
  // and its address key.
  void add_all(const mapping::StringMap& index, std::string_view key, std::string_view value,
               std::string_view known_normalized, const std::optional<std::string>& address_key) {
    add(index, key, value);
    if (known_normalized.empty()) {
      assign_normalized(texts.normalized, value);
      known_normalized = texts.normalized;
    }
    add(index, key, known_normalized);
    if (address_key) add(index, key, *address_key);
  }
  // The forms of a detection's match, those MatchForms gathers.
  void add_match(const mapping::StringMap& index, std::string_view key, std::string_view original) {
    texts.collect(key, original);
    for (std::size_t i = 0; i < texts.count; ++i) keys[count++] = index.announce(texts.texts[i]);
  }
  void index(mapping::StringMap& by_value, std::string_view replacement) const {
    for (std::size_t i = 0; i < count; ++i) by_value.insert(keys[i], replacement);
  }
};

// The number tried after `n`. Past the largest number the search goes on
// from `restart`, the start, rather than wrapping to 0 below it; should it
// come round to the top again, every number from the start up is taken, and
// it goes on from 0. `wrapped` is set at the first wrap.
std::uint64_t number_after(std::uint64_t n, std::uint64_t& restart, bool& wrapped) {
  if (n != std::numeric_limits<std::uint64_t>::max()) return n + 1;
  wrapped = true;
  const std::uint64_t next = restart;
  restart = 0;
  return next;
}

thread_local std::uint64_t tried_on_thread = 0;

// Where a search for a new number begins, and where it goes on past the top.
// Once the counter has wrapped it goes on from where it stands: raised to
// the start again, every new value would walk over all the numbers issued
// since the wrap.
std::uint64_t first_number(const TableGroup* group, std::uint64_t start) {
  if (group == nullptr) return start;
  return group->wrapped ? group->next_number : std::max(group->next_number, start);
}
std::uint64_t restart_number(const TableGroup* group, std::uint64_t start) {
  return group != nullptr && group->wrapped ? 0 : start;
}

// The next number from max(counter, start) whose token is neither reserved
// nor issued; the counter moves past every number tried. `meanwhile` runs
// while the first candidate's slot is being fetched. With `ahead`, the
// first candidate may be ready there, and the next one is left there.
template <class Meanwhile>
std::string issue_token(const MappingTable& table, std::string_view kind, TableGroup& group, std::string_view text,
                        std::uint64_t start, Meanwhile meanwhile, NextToken* ahead = nullptr) {
  group.next_number = first_number(&group, start);
  std::uint64_t restart = restart_number(&group, start);
  std::string token;
  mapping::HashedKey candidate;
  if (ahead != nullptr && ahead->set && ahead->number == group.next_number) {
    token = ahead->token;
    candidate = {token, ahead->hash};
  } else {
    build_token(token, text, group.next_number);
    candidate = group.used.announce(token);
  }
  meanwhile();
  for (;;) {
    ++tried_on_thread;
    group.next_number = number_after(group.next_number, restart, group.wrapped);
    if (!table.is_reserved_token(kind, token) && group.used.insert(candidate)) break;
    build_token(token, text, group.next_number);
    candidate = group.used.announce(token);
  }
  if (ahead != nullptr) {
    ahead->number = group.next_number;
    build_token(ahead->token, text, ahead->number);
    ahead->hash = group.used.announce(ahead->token).hash;
    ahead->set = true;
  }
  return token;
}

// The token known under the key, else a new one, indexed under the key and
// the forms that `collect(forms, index)` gathers, and recorded with the original.
template <class Key, class Collect>
std::string numbered(MappingTable& table, TableGroup& group, std::string_view kind, std::string_view text,
                     std::uint64_t start, const Key& key, std::string_view original, Collect collect,
                     NextToken* ahead = nullptr) {
  std::string token;
  OtherForms forms;
  // Issuing a token touches the group's issued set, never its index of values.
  const auto [known, is_new] = group.by_value.find_or_insert(key, [&] {
    auto other_forms = [&] { collect(forms, group.by_value); };
    token = issue_token(table, kind, group, text, start, other_forms, ahead);
    return std::string_view(token);
  });
  if (!is_new) return std::string(known);
  forms.index(group.by_value, token);
  table.append_entry(kind, token, original);
  return token;
}

template <class Collect>
std::string numbered(MappingTable& table, std::string_view text, std::uint64_t start, std::string_view key,
                     std::string_view original, Collect collect) {
  const std::string kind = numbering_kind(text);
  return numbered(table, table.group(kind), kind, text, start, key, original, collect);
}

}  // namespace

std::uint64_t numbers_tried_on_thread() { return tried_on_thread; }

std::string numbering_kind(std::string_view text) {
  std::string kind;
  kind.reserve(kNumberingPrefix.size() + text.size());
  kind.append(kNumberingPrefix).append(text);
  return kind;
}

ValueKeys::ValueKeys(std::string_view value, bool normalize) : value_(value), address_(address_key(value)) {
  if (normalize) {
    KeyBuffer& buffer = key_buffer();
    if (!buffer.taken) {
      buffer.taken = true;
      borrowed_ = true;
      normalized_ = &buffer.text;
    }
    assign_normalized(*normalized_, value);
  }
  key_ = address_ ? std::string_view(*address_) : normalize ? std::string_view(*normalized_) : value_;
}

ValueKeys::~ValueKeys() {
  if (!borrowed_) return;
  KeyBuffer& buffer = key_buffer();
  if (buffer.text.capacity() > kKeptKeyRoom) std::string().swap(buffer.text);
  buffer.taken = false;
}

void ValueKeys::index(TableGroup& group, std::string_view replacement) const {
  OtherForms forms;
  forms.add_all(group.by_value, key_, value_, *normalized_, address_);
  group.by_value.insert(key_, replacement);
  forms.index(group.by_value, replacement);
}

namespace {

// What a new token of a value is indexed under besides its key, as ValueKeys::index.
auto value_forms(const ValueKeys& keys) {
  return [&keys](OtherForms& forms, const mapping::StringMap& index) {
    // The key is the normalized form unless it is the value itself or its address key.
    const bool key_is_normalized = !keys.address() && keys.key() != keys.value();
    forms.add_all(index, keys.key(), keys.value(), key_is_normalized ? keys.key() : std::string_view(), keys.address());
  };
}

}  // namespace

std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      const ValueKeys& keys) {
  return numbered(table, text, start, keys.key(), keys.value(), value_forms(keys));
}

std::string next_numbered_replacement(MappingTable& table, TableGroup& group, std::string_view kind,
                                      std::string_view text, std::uint64_t start, const ValueKeys& keys,
                                      const mapping::HashedKey& key, NextToken* ahead) {
  return numbered(table, group, kind, text, start, key, keys.value(), value_forms(keys), ahead);
}

std::string next_numbered_replacement(MappingTable& table, std::string_view text, std::uint64_t start,
                                      std::string_view key, std::string_view original) {
  return numbered(table, text, start, key, original,
                  [&](OtherForms& forms, const mapping::StringMap& index) { forms.add_match(index, key, original); });
}

void MatchForms::collect(std::string_view key, std::string_view original) {
  count = 0;
  const auto add = [&](std::string_view form) {
    if (form != key) texts[count++] = form;
  };
  add(original);
  assign_normalized(normalized, original);
  add(normalized);
  address = address_key(original);
  if (address) add(*address);
}

std::string next_numbered_replacement(MappingTable& table, TableGroup& group, std::string_view kind,
                                      std::string_view text, std::uint64_t start, const MatchKeys& keys,
                                      std::string_view original, NextToken* ahead) {
  return numbered(
      table, group, kind, text, start, keys.key, original,
      [&](OtherForms& forms, const mapping::StringMap&) {
        std::copy_n(keys.forms.begin(), keys.count, forms.keys.begin());
        forms.count = keys.count;
      },
      ahead);
}

std::string next_numbered_replacement(MappingTable& table, TableGroup& group, std::string_view kind,
                                      std::string_view text, std::uint64_t start, const mapping::HashedKey& key,
                                      std::string_view original, NextToken* ahead) {
  return numbered(
      table, group, kind, text, start, key, original,
      [&](OtherForms& forms, const mapping::StringMap& index) { forms.add_match(index, key.text, original); }, ahead);
}

void append_numbered_replacement(std::string& out, MappingTable& table, TableGroup& group, std::string_view kind,
                                 std::string_view text, std::uint64_t start, const mapping::HashedKey& key,
                                 std::string_view original, NextToken* ahead) {
  // Most values were numbered before: their token is copied as it is stored.
  if (const auto known = group.by_value.find(key)) {
    out += *known;
    return;
  }
  out += next_numbered_replacement(table, group, kind, text, start, key, original, ahead);
}

void prefetch_numbered(const TableGroup& group, const mapping::HashedKey& key, bool second) {
  if (second) return group.by_value.prefetch_keys(key);
  group.by_value.prefetch(key);
}

void prefetch_numbered(const TableGroup& group, const MatchKeys& keys, bool second) {
  if (second) return group.by_value.prefetch_keys(keys.key);
  group.by_value.prefetch(keys.key);
  for (std::size_t i = 0; i < keys.count; ++i) group.by_value.prefetch(keys.forms[i]);
}

std::string peek_numbered_token(const MappingTable& table, std::string_view text, std::uint64_t start) {
  const std::string kind = numbering_kind(text);
  const TableGroup* group = table.find_group(kind);
  std::uint64_t n = first_number(group, start);
  std::uint64_t restart = restart_number(group, start);
  bool wrapped = false;
  std::string token;
  for (;; n = number_after(n, restart, wrapped)) {
    build_token(token, text, n);
    if ((!group || !group->used.contains(token)) && !table.is_reserved_token(kind, token)) return token;
  }
}

bool has_token_shape(std::string_view text, std::string_view value) {
  if (value.size() <= text.size() || !value.starts_with(text)) return false;
  const std::string_view tail = value.substr(text.size());
  return std::all_of(tail.begin(), tail.end(), is_ascii_digit);
}

void reserve_existing_tokens(MappingTable& table, std::string_view text, std::string_view value) {
  if (has_token_shape(text, value)) table.add_reserved_token(numbering_kind(text), value);
}

}  // namespace velisk::engine
