#pragma once
// A result's text as its decisions make it: irregular lines removed, cells a
// fake-address rule could not read given fallback identifiers ("MAC_1", "IP_1",
// or "M1", "I1" and a fill of "X" where a fixed-width column is too narrow),
// or, in a preview, whatever still awaits a decision hidden behind a mask.
// Also the cut of the preview the page receives, and the storing of a result.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/stored_result.h"
#include "core/mapping/mapping_table.h"

namespace velisk {

// What a preview shows in place of a pending line or cell: five U+2588.
inline constexpr std::string_view kPendingMask = "\u2588\u2588\u2588\u2588\u2588";
// The most bytes of a text that a preview carries.
inline constexpr std::size_t kPreviewLimit = 200'000;

// Where a rendering is written.
class RenderSink {
 public:
  virtual void append(std::string_view piece) = 0;

 protected:
  ~RenderSink() = default;
};

struct RenderedText {
  std::string text;
  std::uint64_t short_count = 0;  // cells written with a short identifier
  std::uint64_t masked = 0;       // cells filled with "X"
};

struct RenderCounts {
  std::uint64_t short_count = 0;
  std::uint64_t masked = 0;
};

struct PreviewText {
  std::string preview;
  bool truncated = false;  // shorter than the text it was cut from
  std::uint64_t size = 0;  // bytes of the text it was cut from
};

// Takes a text piece by piece and keeps only the bytes its preview can use,
// counting the rest, so a large output is never copied whole for its first
// 200,000 bytes.
class PreviewSink final : public RenderSink {
 public:
  void append(std::string_view piece) override;
  // The cut of everything appended, as cut_preview gives it.
  PreviewText finish() &&;
  // Bytes appended so far.
  std::uint64_t size() const { return size_; }

 private:
  std::string head_;        // the first kPreviewLimit + 1 bytes at most
  std::uint64_t size_ = 0;  // every byte appended
};

// What a rendering writes in place of a cell that gets a fallback identifier.
class FallbackSource {
 public:
  // Writes the text for cell `index` of the result's list and counts it in
  // `counts` (short identifiers, "X" fills).
  virtual void write(std::size_t index, const engine::UnrecognizedCell& cell, RenderSink& sink,
                     RenderCounts& counts) = 0;

 protected:
  ~FallbackSource() = default;
};

// Numbers each identifier in the table when its cell is met, under "num:MAC_",
// "num:IP_", "num:M" or "num:I"; in a fixed-width column too narrow for the
// full identifier, the short one, else a fill of "X".
class TableFallbacks final : public FallbackSource {
 public:
  explicit TableFallbacks(MappingTable& table) : table_(table) {}
  void write(std::size_t index, const engine::UnrecognizedCell& cell, RenderSink& sink, RenderCounts& counts) override;

 private:
  MappingTable& table_;
  std::string scratch_;
};

// Applies the two decision states of `result` to its output: lines are removed
// when their state is applied, masked when it is pending and `mask_pending` is
// set; cells likewise replaced or masked.
RenderCounts render_resolved_output(const StoredResult& result, bool mask_pending, FallbackSource& fallbacks,
                                    RenderSink& sink);
// The same with identifiers numbered in `table`; the caller has the table to
// itself for the call.
RenderCounts render_resolved_output(const StoredResult& result, bool mask_pending, MappingTable& table,
                                    RenderSink& sink);
RenderedText render_resolved_output(const StoredResult& result, bool mask_pending, MappingTable& table);

// The preview the page is shown of a result's text: rendered with whatever
// still awaits a decision masked (its identifiers numbered by `fallbacks`, or
// in `table`), else its text cut as it is. Only the preview's bytes are kept.
PreviewText masked_preview(const StoredResult& result, FallbackSource& fallbacks);
PreviewText masked_preview(const StoredResult& result, MappingTable& table);

// The result with `resolved` rebuilt from its output after a decision, its
// kept cells moved with it, or cleared when no state is applied.
StoredResult apply_resolutions(StoredResult result, FallbackSource& fallbacks);
StoredResult apply_resolutions(StoredResult result, MappingTable& table);

// The text whole when it has at most kPreviewLimit bytes; else up to and
// including the last line feed before the cut (the limit moved back to a
// character boundary), or up to the cut when there is none.
PreviewText cut_preview(std::string_view text);

using ResultMap = std::map<std::uint32_t, std::shared_ptr<const StoredResult>>;

// Stores `result` under `id` and hands back what held that id before, if
// anything. The caller holds the results lock.
std::shared_ptr<const StoredResult> insert_stored_result(ResultMap& results, std::uint32_t id,
                                                         std::shared_ptr<const StoredResult> result);

}  // namespace velisk
