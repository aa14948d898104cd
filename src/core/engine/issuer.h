#pragma once
// Where a pass gets the replacements that the table records: every call that
// may add to the table goes through an Issuer. The table's own issuer answers
// at once; the text pass, on several threads, puts stand-ins in its place that
// first note the calls and then hand back the answers the table gave in order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/addresses/address_scan.h"
#include "core/config/settings.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/numbering.h"
#include "core/mapping/mapping_table.h"
#include "core/pseudonyms/network_pseudonyms.h"

namespace velisk::engine {

class Issuer {
 public:
  virtual ~Issuer() = default;
  // replace_value of a cell or scalar by its rule's mode.
  virtual std::optional<std::string> value(const config::Mode& mode, std::string_view value, bool normalize) = 0;
  // A word of the word list found in the text: its entry, once.
  virtual void word(const WordPair& pair) = 0;
  // append_address_pseudonym of a found address.
  virtual void address(std::string& out, const AddressSpan& span, std::string_view original) = 0;
  // next_numbered_replacement of a detection's match.
  virtual std::string numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                               std::string_view original) = 0;
};

class TableIssuer final : public Issuer {
 public:
  explicit TableIssuer(MappingTable& table) : table_(table) {}
  std::optional<std::string> value(const config::Mode& mode, std::string_view value, bool normalize) override;
  void word(const WordPair& pair) override;
  void address(std::string& out, const AddressSpan& span, std::string_view original) override;
  // The same with the address's derivation done ahead (see AddressHint).
  void address(std::string& out, const AddressSpan& span, std::string_view original, const AddressHint& hint);
  std::string numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                       std::string_view original) override;
  // The same with the match's keys worked out ahead (see MatchKeys).
  std::string numbered(std::string_view prefix, std::uint64_t start, const MatchKeys& keys, std::string_view original);
  // A value of a numbered column whose key was hashed ahead: its token appended to `out`.
  void numbered(std::string& out, std::string_view prefix, std::uint64_t start, const mapping::HashedKey& key,
                std::string_view original);

  // Start fetching what the calls above will read, a few calls ahead of
  // them; `second` is the later fetch, once the first one is in.
  void prefetch_address(const AddressSpan& span, const AddressHint& hint) const;
  void prefetch_numbered(std::string_view prefix, const MatchKeys& keys, bool second) const;
  void prefetch_numbered(std::string_view prefix, const mapping::HashedKey& key, bool second) const;
  // Hashes worked out ahead serve only under the table's own hash key.
  const mapping::HashKey& hash_key() const { return table_.hash_key(); }

 private:
  // The groups of the numbering texts asked last, known by where the text
  // lies: a detection's text lives as long as its rule.
  struct KnownGroup {
    std::string_view text;
    std::string kind;
    TableGroup* group = nullptr;
    NextToken next;
  };
  // Its index among groups_, or group_count_.
  std::size_t known_group(std::string_view text) const;
  KnownGroup& group_of(std::string_view text);

  MappingTable& table_;
  std::array<KnownGroup, 8> groups_{};
  std::size_t group_count_ = 0;
};

}  // namespace velisk::engine
