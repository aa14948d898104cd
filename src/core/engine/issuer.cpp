#include "core/engine/issuer.h"

#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"

namespace velisk::engine {

std::optional<std::string> TableIssuer::value(const config::Mode& mode, std::string_view value, bool normalize) {
  return replace_value(mode, value, table_, normalize);
}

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

}  // namespace velisk::engine
