#pragma once
// The preview of a text document under the current split settings: the
// separator in effect and how sure its detection was, the column counts, the
// header, the first data rows, the irregular lines, a MAC/IP hint per column,
// the raw first lines and whether the header looks like data. The page's
// reply is written from it by app/replies/preview_json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/split/split_shape.h"

namespace velisk::engine {

inline constexpr std::size_t kPreviewRows = 50;
inline constexpr std::size_t kPreviewIrregularLines = 20;
inline constexpr std::uint64_t kPreviewRawLinesAfterSkip = 51;
// The page shows a screenful: one record of a hundred million fields must not
// list a hundred million cells. Past these bounds the listed header cells, row
// cells and hints stop, and cell and raw line texts are cut on a character
// boundary; the counts still cover the whole document.
inline constexpr std::size_t kPreviewColumns = 1000;
inline constexpr std::size_t kPreviewCellBytes = 4096;
inline constexpr std::size_t kPreviewLineBytes = 16384;

struct PreviewRow {
  std::uint64_t line_no = 0;       // of the record's first line
  std::vector<std::string> cells;  // the first kPreviewColumns
  bool irregular = false;          // by the record's whole field count
  bool operator==(const PreviewRow&) const = default;
};

struct ColumnHint {
  bool mac = false;
  bool ip = false;  // never together with mac
  bool operator==(const ColumnHint&) const = default;
};

struct Preview {
  config::Separator separator;  // in effect: detected or explicit
  float confidence = 0.0f;
  std::uint64_t ncols = 1;                         // most frequent field count of the data records
  std::uint64_t max_cols = 1;                      // largest field count of a data record
  std::optional<std::vector<std::string>> header;  // the first kPreviewColumns cells
  std::vector<PreviewRow> rows;                    // the first data records
  std::uint64_t total_records = 0;                 // skipped, header and blank records included
  std::uint64_t irregular_count = 0;
  std::vector<std::uint64_t> irregular_lines;  // the first of them, in order
  std::vector<ColumnHint> hints;               // max_cols entries, at most kPreviewColumns
  std::vector<std::string_view> raw_lines;     // into the text, without line breaks
  bool header_suspect = false;                 // judged on the listed header cells
  bool truncated = false;                      // something listed was cut by the bounds above
};

// Splits the whole text once, record by record, keeping only what the reply
// shows: its size is bounded whatever the size of the text.
Preview build_preview(std::string_view text, const config::SplitConfig& settings);

// A header cell that reads like a value: digits with date, time, phone or
// amount punctuation; an e-mail address; a MAC or IP address.
bool header_cell_looks_like_data(std::string_view cell);

// The hint of one column from its non-empty values.
ColumnHint column_hint(const std::vector<std::string_view>& values);

}  // namespace velisk::engine
