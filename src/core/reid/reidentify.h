#pragma once
// Restoring the real values in a text written with the table's pseudonyms,
// typically an assistant's answer, and reporting what could not be restored
// with confidence: unknown tokens, near misses and ambiguous replacements.
//
// A function of the text and the entries alone: nothing in the table changes.
// Originals are copied into the text as they are, never escaped or read.
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/task_runner.h"
#include "core/mapping/mapping_table.h"
#include "core/reid/restore_index.h"

namespace velisk::reid {

// A spelling that resembles a table replacement without matching it.
struct NearMatch {
  std::string found;     // as it stands in the input, backslashes included
  std::string expected;  // the table replacement it resembles
  auto operator<=>(const NearMatch&) const = default;
};

// A replacement left in place: too short to restore safely, or one that the
// table gives to several original values. One record per original.
struct AmbiguousReplacement {
  std::string replacement;
  std::string original;
  auto operator<=>(const AmbiguousReplacement&) const = default;
};

struct ReidentifyResult {
  std::string text;
  std::uint64_t replaced = 0;  // stretches replaced by an original
  std::vector<std::string> unknown{};
  std::vector<NearMatch> near{};
  std::vector<AmbiguousReplacement> ambiguous{};
  bool operator==(const ReidentifyResult&) const = default;
};

// The three lists come sorted by their bytes and without duplicates. A text
// that is not valid UTF-8 is read with each invalid sequence as U+FFFD.
ReidentifyResult reidentify(std::string_view text, const TableEntries& entries);
ReidentifyResult reidentify(std::string_view text, std::span<const TableEntry> entries);
// The same with an index built from these entries, kept from an earlier
// restoring; an index built from another number of entries is not used. A
// long text is restored in pieces on the runner's threads, to the same result.
ReidentifyResult reidentify(std::string_view text, const TableEntries& entries, const RestoreIndex& index,
                            engine::TaskRunner& runner = engine::sequential_runner());

}  // namespace velisk::reid
