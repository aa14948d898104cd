#include "core/engine/irregular_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace velisk::engine {
namespace {

// A tally of the counts gives the count that the list of them gives,
// however the tally was put together.
TEST(EngineIrregularRecords, ATallyExpectsWhatTheCountsDo) {
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::uint64_t> counts(rng() % 40);
    for (auto& c : counts) c = rng() % 5 == 0 ? 300 + rng() % 3 : 1 + rng() % 4;
    // Tallied in pieces, then added up, as chunks of a pass are.
    std::vector<FieldCountTally> pieces(1 + rng() % 4);
    for (const std::uint64_t c : counts) pieces[rng() % pieces.size()].add(c);
    FieldCountTally all;
    for (const FieldCountTally& piece : pieces) all.add(piece);
    const std::optional<std::uint64_t> header =
        rng() % 3 == 0 ? std::nullopt : std::optional<std::uint64_t>(1 + rng() % 4);
    EXPECT_EQ(expected_field_count(all, header), expected_field_count(counts, header));
  }
}

}  // namespace
}  // namespace velisk::engine
