/*
 * Runs one render of the resolved output for its side effect alone: the ordinary text goes to a
 * sink that drops it, while a recorder in the place of the fallback source keeps what the table
 * writes for each cell. The texts lie end to end in one string, with a start, size and tally per
 * cell. Later renders replay them by index through `write`, without the table. `issue` must come
 * first, and each call discards the pieces of the one before.
 */
#include "app/issued_fallbacks.h"

namespace velisk {
namespace {

class NullSink final : public RenderSink {
 public:
  void append(std::string_view) override {}
};

class AppendSink final : public RenderSink {
 public:
  explicit AppendSink(std::string& out) : out_(out) {}
  void append(std::string_view piece) override { out_.append(piece); }

 private:
  std::string& out_;
};

}  // namespace

void IssuedFallbacks::issue(const StoredResult& result, MappingTable& table) {
  text_.clear();
  // Sized before the early return, so a cell the walk never reaches has an empty piece: replaying
  // it appends nothing and counts nothing.
  pieces_.assign(result.unrecognized_cells.size(), Piece{});
  if (result.unrecognized_state != engine::ResolutionState::Applied) return;

  // Keeps what the table's identifiers write for each cell.
  class Recorder final : public FallbackSource {
   public:
    Recorder(MappingTable& table, std::string& text, std::vector<Piece>& pieces)
        : from_table_(table), text_(text), sink_(text), pieces_(pieces) {}
    void write(std::size_t index, const engine::UnrecognizedCell& cell, RenderSink&, RenderCounts& counts) override {
      const RenderCounts before = counts;
      const std::size_t start = text_.size();
      // The renderer's own sink is passed over; the text must land in text_ to be measured.
      from_table_.write(index, cell, sink_, counts);
      Piece& piece = pieces_[index];
      // An offset, not a pointer: text_ may move in memory as later cells are appended.
      piece.start = start;
      piece.size = static_cast<std::uint32_t>(text_.size() - start);
      // Which counter moved during the call tells how the cell was counted, so `write` can repeat
      // it in another render's counts.
      piece.tally = counts.short_count != before.short_count ? Tally::Short
                    : counts.masked != before.masked         ? Tally::Masked
                                                             : Tally::None;
    }

   private:
    TableFallbacks from_table_;
    std::string& text_;
    AppendSink sink_;
    std::vector<Piece>& pieces_;
  } recorder(table, text_, pieces_);
  NullSink nowhere;
  render_resolved_output(result, false, recorder, nowhere);
}

void IssuedFallbacks::write(std::size_t index, const engine::UnrecognizedCell&, RenderSink& sink,
                            RenderCounts& counts) {
  if (index >= pieces_.size()) return;
  const Piece& piece = pieces_[index];
  sink.append(std::string_view(text_).substr(piece.start, piece.size));
  if (piece.tally == Tally::Short) ++counts.short_count;
  if (piece.tally == Tally::Masked) ++counts.masked;
}

}  // namespace velisk
