#pragma once
// The fallback identifiers of one decision, issued from the table in one walk
// while its lock is held, then written without the table into as many texts
// as the decision needs (the resolved text, the masked preview). So the lock
// is held for the identifiers alone, never for the copying of a large text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/result_render.h"

namespace velisk {

class IssuedFallbacks final : public FallbackSource {
 public:
  // Issues from `table` the identifier of every cell that the resolved text
  // of `result` replaces, as rendering it would. The caller has the table to
  // itself for the call.
  void issue(const StoredResult& result, MappingTable& table);

  // Writes the text issued for the cell, and counts it as the issuing did.
  // A preview replaces no cell that the resolved text keeps, so every cell
  // asked for was issued.
  void write(std::size_t index, const engine::UnrecognizedCell& cell, RenderSink& sink, RenderCounts& counts) override;

 private:
  enum class Tally : std::uint8_t { None, Short, Masked };
  struct Piece {
    std::uint64_t start = 0;
    std::uint32_t size = 0;
    Tally tally = Tally::None;
  };
  std::string text_;  // every piece, one after the other
  std::vector<Piece> pieces_;
};

}  // namespace velisk
