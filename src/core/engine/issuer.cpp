/*
 * Answers a pass's requests for replacements out of the mapping table. Numbered columns, and
 * matches whose keys were worked out ahead, go through group_of, which remembers the table group
 * and the next token of up to eight texts, so that a repeated text skips the group lookup. The
 * prefetch calls for numbered values use the same memory but do not fill it.
 */
#include "core/engine/issuer.h"

#include <variant>

#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"

namespace velisk::engine {

std::optional<std::string> TableIssuer::value(const config::Mode& mode, std::string_view value, bool normalize) {
  // A numbered column asks for its group once, not once a cell: its text
  // lives as long as its rule.
  if (const auto* numbering = std::get_if<config::ModeNumbering>(&mode)) {
    KnownGroup& g = group_of(numbering->text);
    const ValueKeys keys(value, normalize);
    return next_numbered_replacement(table_, *g.group, g.kind, numbering->text, numbering->start, keys,
                                     mapping::hashed_key(table_.hash_key(), keys.key()), &g.next);
  }
  return replace_value(mode, value, table_, normalize);
}

// The first pair of a word wins: a later one with the same word adds neither a group value nor a
// table entry, which keeps the two in step.
void TableIssuer::word(const WordPair& pair) {
  TableGroup& group = table_.group("mot");
  if (group.by_value.contains(pair.word)) return;
  group.by_value.insert(pair.word, pair.replacement);
  table_.append_entry("mot", pair.replacement, pair.word);
}

void TableIssuer::address(std::string& out, const AddressSpan& span, std::string_view original) {
  append_address_pseudonym(out, span, original, table_);
}

void TableIssuer::address(std::string& out, const AddressSpan& span, std::string_view original,
                          const AddressHint& hint) {
  append_address_pseudonym(out, span, original, table_, &hint);
}

std::string TableIssuer::numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                                  std::string_view original) {
  return next_numbered_replacement(table_, prefix, start, key, original);
}

// Compares where the text lies and its length, not its characters. Equal text stored elsewhere
// takes a slot of its own but reaches the same group, as its kind is the same. A text must stay
// alive and unchanged while a slot views it, or another text at that address would get its group.
std::size_t TableIssuer::known_group(std::string_view text) const {
  std::size_t i = 0;
  while (i < group_count_ && (groups_[i].text.data() != text.data() || groups_[i].text.size() != text.size())) ++i;
  return i;
}

// Eight texts fill slots 0 to 7; a ninth, and each new one after it, overwrites slot 0. The
// returned reference therefore serves only until the next call.
TableIssuer::KnownGroup& TableIssuer::group_of(std::string_view text) {
  if (const std::size_t i = known_group(text); i < group_count_) return groups_[i];
  // Past a handful of texts the first one makes room: any text still finds its group.
  KnownGroup& slot = groups_[group_count_ < groups_.size() ? group_count_++ : 0];
  slot.text = text;
  slot.kind = numbering_kind(text);
  // The pointer is kept from call to call, so the table must not move a group when it adds others.
  slot.group = &table_.group(slot.kind);
  // The token kept here belonged to the slot's previous text and must not carry over to this one.
  slot.next = {};
  return slot;
}

std::string TableIssuer::numbered(std::string_view prefix, std::uint64_t start, const MatchKeys& keys,
                                  std::string_view original) {
  KnownGroup& g = group_of(prefix);
  return next_numbered_replacement(table_, *g.group, g.kind, prefix, start, keys, original, &g.next);
}

void TableIssuer::numbered(std::string& out, std::string_view prefix, std::uint64_t start,
                           const mapping::HashedKey& key, std::string_view original) {
  KnownGroup& g = group_of(prefix);
  append_numbered_replacement(out, table_, *g.group, g.kind, prefix, start, key, original, &g.next);
}

void TableIssuer::prefetch_address(const AddressSpan& span, const AddressHint& hint) const {
  prefetch_address_pseudonym(span, table_, hint);
}

void TableIssuer::prefetch_numbered(std::string_view prefix, const MatchKeys& keys, bool second) const {
  // A group not asked for yet is not made here: groups come in the order of the calls.
  if (const std::size_t i = known_group(prefix); i < group_count_)
    engine::prefetch_numbered(*groups_[i].group, keys, second);
}

// A text without a slot is passed over: a fetch only saves time, and the numbered call itself
// makes the slot.
void TableIssuer::prefetch_numbered(std::string_view prefix, const mapping::HashedKey& key, bool second) const {
  if (const std::size_t i = known_group(prefix); i < group_count_)
    engine::prefetch_numbered(*groups_[i].group, key, second);
}

}  // namespace velisk::engine
