#include "core/engine/preview.h"

#include <algorithm>
#include <unordered_map>

#include "core/addresses/address_scan.h"
#include "core/detect/detect.h"
#include "core/engine/address_hints.h"
#include "core/patterns/detection_patterns.h"
#include "core/split/split.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::engine {
namespace {

// How many data records have one field count, and where the first of them are.
struct CountStats {
  std::uint64_t records = 0;
  std::vector<std::uint64_t> first_lines;  // at most kPreviewIrregularLines
};

struct RowDraft {
  std::uint64_t line_no = 0;
  std::uint64_t count = 0;  // fields of the record, listed or not
  std::vector<std::string> cells;
};

// Test 1 of a header cell: digits with nothing but white space and + , - . / :
bool is_numeric_looking(std::string_view cell) {
  bool digit = false;
  std::size_t pos = 0;
  while (pos < cell.size()) {
    const text::Utf8Step step = text::utf8_step(cell, pos);
    pos += step.length;
    const char32_t c = step.valid ? step.c : text::kReplacementChar;
    if (c >= '0' && c <= '9') {
      digit = true;
      continue;
    }
    if (c == '+' || c == ',' || c == '-' || c == '.' || c == '/' || c == ':') continue;
    if (text::is_white_space(c)) continue;
    return false;
  }
  return digit;
}

bool has_email(std::string_view cell) {
  auto found = find_pattern_matches(config::PatternKind::email, cell);
  // A detection that cannot finish on one short header cell gives no warning:
  // the header hint guards nothing that could leak.
  return found && !found->empty();
}

// The value of a cell, cut to kPreviewCellBytes on a character boundary. Only
// the head of a longer cell is copied and unquoted, so a cell of megabytes costs
// what a short one does.
std::string shown_cell_text(std::string_view record, const split::Span& span, bool quoted, bool& cut) {
  if (span.end - span.start <= kPreviewCellBytes) return split::cell_text(record, span.start, span.end, quoted).text;
  const std::string_view v = split::trimmed(record.substr(span.start, span.end - span.start));
  std::string text;
  if (quoted && v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    // A doubled quote gives one byte of the value, so twice the bound and one
    // more byte of the inside give more than the bound. The head is unquoted as
    // a quoted cell of its own.
    const std::string_view inside = v.substr(1, std::min(v.size() - 2, 2 * kPreviewCellBytes + 1));
    std::string head;
    head.reserve(inside.size() + 2);
    head += '"';
    head += inside;
    head += '"';
    text = split::cell_text(head, 0, head.size(), true).text;
  } else {
    text.assign(v.substr(0, kPreviewCellBytes + 1));
  }
  if (text.size() > kPreviewCellBytes) {
    text.resize(text::floor_char_boundary(text, kPreviewCellBytes));
    cut = true;
  }
  return text;
}

// The cells a preview lists of one record: the first kPreviewColumns, each cut
// to kPreviewCellBytes. Returns the record's number of fields; sets `cut` when
// something was left out.
std::uint64_t shown_cells(const split::SplitShape& split_shape, bool quoted, std::string_view record,
                          split::LineSplit& scratch, std::vector<std::string>& cells, bool& cut) {
  const std::uint64_t count = split::split_line_head(split_shape, record, kPreviewColumns, scratch);
  if (count > scratch.cells.size()) cut = true;
  cells.reserve(scratch.cells.size());
  for (const auto& span : scratch.cells) cells.push_back(shown_cell_text(record, span, quoted, cut));
  return count;
}

}  // namespace

bool header_cell_looks_like_data(std::string_view cell) {
  const std::string_view t = split::trimmed(cell);
  return is_numeric_looking(t) || has_email(t) || !scan_addresses(t, true, true).empty() || is_bare_mac(t);
}

ColumnHint column_hint(const std::vector<std::string_view>& values) {
  if (values.empty()) return {};
  std::uint64_t mac_hits = 0;
  std::uint64_t ip_hits = 0;
  for (const auto v : values) {
    // Every value takes both tests here.
    if (holds_mac(v)) ++mac_hits;
    if (holds_ip(v)) ++ip_hits;
  }
  const auto k = static_cast<float>(values.size());
  ColumnHint hint;
  hint.mac = static_cast<float>(mac_hits) / k >= 0.6f;
  hint.ip = !hint.mac && static_cast<float>(ip_hits) / k >= 0.6f;
  return hint;
}

Preview build_preview(std::string_view text, const config::SplitConfig& settings) {
  detect::DetectedSplit detected = detect::detect_separator(text, settings);
  const split::SplitShape& split_shape = detected.split_shape;
  const bool quoted = split::joins_quoted_lines(split_shape);

  Preview p;
  p.confidence = detected.confidence;

  // One pass over the records: a histogram of the field counts stands in for
  // the list of every count, so the memory used does not grow with the text.
  std::unordered_map<std::uint64_t, CountStats> by_count;
  std::uint64_t last_count = 0;
  CountStats* last_stats = nullptr;
  std::vector<RowDraft> drafts;
  drafts.reserve(kPreviewRows);
  split::LineSplit scratch;
  bool header_taken = !settings.has_header;
  std::uint64_t index = 0;
  std::uint64_t data_records = 0;
  std::uint64_t max_count = 0;

  split::RecordReader reader(text, split_shape);
  while (auto record = reader.next()) {
    const std::uint64_t i = index++;
    if (i < settings.skip_lines || split::is_blank(record->text)) continue;
    if (!header_taken) {
      header_taken = true;
      p.header.emplace();
      shown_cells(split_shape, quoted, record->text, scratch, *p.header, p.truncated);
      continue;
    }
    std::uint64_t count;
    if (drafts.size() < kPreviewRows) {
      RowDraft& d = drafts.emplace_back();
      d.line_no = record->line_no;
      d.count = shown_cells(split_shape, quoted, record->text, scratch, d.cells, p.truncated);
      count = d.count;
    } else {
      count = split::count_fields(split_shape, record->text);
    }
    ++data_records;
    max_count = std::max(max_count, count);
    if (last_stats == nullptr || count != last_count) {
      last_stats = &by_count[count];
      last_count = count;
    }
    ++last_stats->records;
    if (last_stats->first_lines.size() < kPreviewIrregularLines) last_stats->first_lines.push_back(record->line_no);
  }
  p.total_records = index;

  // The most frequent count, the larger one on a tie; 1 without data.
  std::uint64_t ncols = 1;
  std::uint64_t best = 0;
  for (const auto& [count, stats] : by_count) {
    if (stats.records > best || (stats.records == best && count > ncols)) {
      ncols = count;
      best = stats.records;
    }
  }
  p.ncols = ncols;
  p.max_cols = data_records == 0 ? 1 : max_count;
  p.irregular_count = data_records - (by_count.contains(ncols) ? by_count[ncols].records : 0);
  for (const auto& [count, stats] : by_count) {
    if (count != ncols)
      p.irregular_lines.insert(p.irregular_lines.end(), stats.first_lines.begin(), stats.first_lines.end());
  }
  std::sort(p.irregular_lines.begin(), p.irregular_lines.end());
  if (p.irregular_lines.size() > kPreviewIrregularLines) p.irregular_lines.resize(kPreviewIrregularLines);

  p.rows.reserve(drafts.size());
  for (auto& d : drafts) {
    const bool irregular = d.count != ncols;
    p.rows.push_back({d.line_no, std::move(d.cells), irregular});
  }

  // Hints only for the columns the rows list.
  const std::uint64_t hinted = std::min<std::uint64_t>(p.max_cols, kPreviewColumns);
  if (hinted < p.max_cols) p.truncated = true;
  p.hints.reserve(hinted);
  std::vector<std::string_view> values;
  for (std::uint64_t c = 0; c < hinted; ++c) {
    values.clear();
    for (const auto& row : p.rows)
      if (c < row.cells.size() && !row.cells[c].empty()) values.push_back(row.cells[c]);
    p.hints.push_back(column_hint(values));
  }

  if (p.header) {
    p.header_suspect = std::any_of(p.header->begin(), p.header->end(),
                                   [](const std::string& cell) { return header_cell_looks_like_data(cell); });
  }

  const std::uint64_t raw_wanted = settings.skip_lines > UINT64_MAX - kPreviewRawLinesAfterSkip
                                       ? UINT64_MAX
                                       : settings.skip_lines + kPreviewRawLinesAfterSkip;
  lines::LineCursor cursor(text);
  for (std::uint64_t n = 0; n < raw_wanted; ++n) {
    const auto line = lines::next_line(cursor);
    if (!line) break;
    const std::size_t shown = text::floor_char_boundary(line->content, kPreviewLineBytes);
    if (shown < line->content.size()) p.truncated = true;
    p.raw_lines.push_back(line->content.substr(0, shown));
  }

  p.separator = std::move(detected.separator);
  return p;
}

}  // namespace velisk::engine
