#include "app/result_render.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/engine/numbering.h"
#include "core/engine/output_bounds.h"
#include "core/json/json_writer.h"
#include "core/text/utf8.h"

namespace velisk {
namespace {

using engine::CellForm;
using engine::IrregularSpan;
using engine::ResolutionState;
using engine::UnrecognizedCell;

enum class Action { Leave, Apply, Mask };

Action action_of(ResolutionState state, bool mask_pending) {
  if (state == ResolutionState::Applied) return Action::Apply;
  if (state == ResolutionState::Pending && mask_pending) return Action::Mask;
  return Action::Leave;
}

class StringSink final : public RenderSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void append(std::string_view piece) override { out_.append(piece); }

 private:
  std::string& out_;
};

// Passes the pieces on and counts their bytes, so that what each decision
// wrote in place of a line or a cell is known.
class CountingSink final : public RenderSink {
 public:
  explicit CountingSink(RenderSink& to) : to_(to) {}
  void append(std::string_view piece) override {
    size_ += piece.size();
    to_.append(piece);
  }
  std::uint64_t size() const { return size_; }

 private:
  RenderSink& to_;
  std::uint64_t size_ = 0;
};

std::string_view full_prefix(const UnrecognizedCell& cell) { return cell.is_mac ? "MAC_" : "IP_"; }
std::string_view short_prefix(const UnrecognizedCell& cell) { return cell.is_mac ? "M" : "I"; }

std::uint64_t char_count(std::string_view text) {
  return static_cast<std::uint64_t>(
      std::count_if(text.begin(), text.end(), [](char b) { return !text::is_utf8_continuation(b); }));
}

constexpr std::string_view kSpaces = "                                ";
constexpr std::string_view kFill = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

// `n` times the one character that `run` repeats.
void append_run(RenderSink& sink, std::string_view run, std::uint64_t n) {
  while (n > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, run.size()));
    sink.append(run.substr(0, step));
    n -= step;
  }
}

// The identifier next_numbered_replacement would give `value` under `prefix`,
// without touching the table: the one the group holds for the value, else the
// first free number from the group's counter (1 for a new group).
std::string predict_identifier(const MappingTable& table, std::string_view prefix, std::string_view value) {
  const std::string kind = engine::numbering_kind(prefix);
  const TableGroup* group = table.find_group(kind);
  if (group)
    if (auto held = group->by_value.find(value)) return std::string(*held);
  return engine::peek_numbered_token(table, prefix, 1);
}

// A fixed-width cell: the full identifier, else the short one, padded to the
// column; "X" over the whole width when neither fits.
void write_fixed_width(const UnrecognizedCell& cell, MappingTable& table, RenderSink& sink, RenderCounts& counts) {
  for (const std::string_view prefix : {full_prefix(cell), short_prefix(cell)}) {
    const std::uint64_t chars = char_count(predict_identifier(table, prefix, cell.value));
    if (chars > cell.width) continue;
    sink.append(engine::next_numbered_replacement(table, prefix, 1, cell.value, cell.value));
    append_run(sink, kSpaces, cell.width - chars);
    if (prefix == short_prefix(cell)) ++counts.short_count;
    return;
  }
  append_run(sink, kFill, cell.width);
  ++counts.masked;
}

// The CR and LF characters that end a line's span (all of it when it holds nothing else).
std::string_view line_break_of(std::string_view line) {
  std::size_t cut = line.size();
  while (cut > 0 && (line[cut - 1] == '\r' || line[cut - 1] == '\n')) --cut;
  return line.substr(cut);
}

// The rendering, with each change to the output noted in `edits` when given.
RenderCounts render(const StoredResult& result, bool mask_pending, FallbackSource& fallbacks, RenderSink& to,
                    std::vector<engine::TextEdit>* edits) {
  const std::string_view out = result.output;
  const Action lines = action_of(result.irregular_state, mask_pending);
  const Action cells = action_of(result.unrecognized_state, mask_pending);
  const std::vector<IrregularSpan>& spans = result.irregular_spans;
  const std::vector<UnrecognizedCell>& unrecognized = result.unrecognized_cells;
  const std::size_t line_count = lines == Action::Leave ? 0 : spans.size();
  const std::size_t cell_count = cells == Action::Leave ? 0 : unrecognized.size();
  RenderCounts counts;
  if (line_count == 0 && cell_count == 0) {
    to.append(out);
    return counts;
  }
  CountingSink sink(to);

  // Both lists are ascending, so merging them walks the items in the order of
  // a stable sort by start, a line before a cell at the same start.
  std::uint64_t cursor = 0;
  std::size_t li = 0;
  std::size_t ci = 0;
  while (li < line_count || ci < cell_count) {
    const bool is_line = li < line_count && (ci == cell_count || spans[li].start <= unrecognized[ci].start);
    const std::uint64_t start = is_line ? spans[li].start : unrecognized[ci].start;
    const std::uint64_t end = is_line ? spans[li].end : unrecognized[ci].end;
    const std::size_t cell_index = is_line ? 0 : ci;
    (is_line ? li : ci) += 1;
    // An item that begins inside the previous one (a cell of a removed or masked line) is skipped.
    if (start < cursor) continue;
    sink.append(out.substr(cursor, start - cursor));
    cursor = end;
    const std::uint64_t written = sink.size();
    if (is_line) {
      if (lines == Action::Mask) {
        sink.append(kPendingMask);
        sink.append(line_break_of(out.substr(start, end - start)));
      }
    } else if (cells == Action::Mask) {
      sink.append(kPendingMask);
    } else {
      fallbacks.write(cell_index, unrecognized[cell_index], sink, counts);
    }
    if (edits) edits->push_back(engine::TextEdit{start, end, sink.size() - written});
  }
  sink.append(out.substr(cursor));
  return counts;
}

}  // namespace

void PreviewSink::append(std::string_view piece) {
  size_ += piece.size();
  // One byte past the limit tells whether the limit falls inside a character.
  const std::size_t room = kPreviewLimit + 1 - std::min(head_.size(), kPreviewLimit + 1);
  head_.append(piece.substr(0, std::min(room, piece.size())));
}

PreviewText PreviewSink::finish() && {
  if (size_ <= kPreviewLimit) return {std::move(head_), false, size_};
  const std::size_t cut = text::floor_char_boundary(head_, kPreviewLimit);
  const std::size_t lf = cut == 0 ? std::string::npos : head_.rfind('\n', cut - 1);
  head_.resize(lf == std::string::npos ? cut : lf + 1);
  return {std::move(head_), true, size_};
}

PreviewText cut_preview(std::string_view text) {
  if (text.size() <= kPreviewLimit) return {std::string(text), false, text.size()};
  PreviewSink sink;
  sink.append(text);
  return std::move(sink).finish();
}

void TableFallbacks::write(std::size_t, const UnrecognizedCell& cell, RenderSink& sink, RenderCounts& counts) {
  if (cell.form == CellForm::FixedWidth) return write_fixed_width(cell, table_, sink, counts);
  const std::string id = engine::next_numbered_replacement(table_, full_prefix(cell), 1, cell.value, cell.value);
  switch (cell.form) {
    case CellForm::Quoted:
      scratch_.assign(1, '"');
      scratch_ += id;
      scratch_ += '"';
      sink.append(scratch_);
      break;
    case CellForm::JsonString:
      scratch_.clear();
      json::write_string(scratch_, id);
      sink.append(scratch_);
      break;
    default: sink.append(id);
  }
}

RenderCounts render_resolved_output(const StoredResult& result, bool mask_pending, FallbackSource& fallbacks,
                                    RenderSink& sink) {
  return render(result, mask_pending, fallbacks, sink, nullptr);
}

RenderCounts render_resolved_output(const StoredResult& result, bool mask_pending, MappingTable& table,
                                    RenderSink& sink) {
  TableFallbacks fallbacks(table);
  return render_resolved_output(result, mask_pending, fallbacks, sink);
}

RenderedText render_resolved_output(const StoredResult& result, bool mask_pending, MappingTable& table) {
  RenderedText rendered;
  rendered.text.reserve(result.output.size());
  StringSink sink(rendered.text);
  const RenderCounts counts = render_resolved_output(result, mask_pending, table, sink);
  rendered.short_count = counts.short_count;
  rendered.masked = counts.masked;
  return rendered;
}

PreviewText masked_preview(const StoredResult& result, FallbackSource& fallbacks) {
  if (result.pending() == engine::PendingQuestion::None) return cut_preview(result.text());
  PreviewSink sink;
  render_resolved_output(result, true, fallbacks, sink);
  return std::move(sink).finish();
}

PreviewText masked_preview(const StoredResult& result, MappingTable& table) {
  TableFallbacks fallbacks(table);
  return masked_preview(result, fallbacks);
}

StoredResult apply_resolutions(StoredResult result, FallbackSource& fallbacks) {
  if (result.irregular_state == ResolutionState::Applied || result.unrecognized_state == ResolutionState::Applied) {
    std::string text;
    text.reserve(result.output.size());
    StringSink sink(text);
    std::vector<engine::TextEdit> edits;
    const RenderCounts counts = render(result, false, fallbacks, sink, result.output_bounds.empty() ? nullptr : &edits);
    result.resolved = std::move(text);
    result.resolved_bounds = engine::follow_edits(result.output_bounds, edits);
    result.short_count = counts.short_count;
    result.masked = counts.masked;
  } else {
    result.resolved.reset();
    result.resolved_bounds = {};
    result.short_count = 0;
    result.masked = 0;
  }
  return result;
}

StoredResult apply_resolutions(StoredResult result, MappingTable& table) {
  TableFallbacks fallbacks(table);
  return apply_resolutions(std::move(result), fallbacks);
}

std::shared_ptr<const StoredResult> insert_stored_result(ResultMap& results, std::uint32_t id,
                                                         std::shared_ptr<const StoredResult> result) {
  return std::exchange(results[id], std::move(result));
}

}  // namespace velisk
