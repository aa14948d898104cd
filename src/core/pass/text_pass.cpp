#include "core/pass/text_pass.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/detect/detect.h"
#include "core/engine/cell_writing.h"
#include "core/engine/free_text.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/irregular_records.h"
#include "core/engine/numbering.h"
#include "core/engine/output_split.h"
#include "core/engine/replace_value.h"
#include "core/engine/span_replacements.h"
#include "core/engine/span_shift.h"
#include "core/engine/unrecognized_cells.h"
#include "core/memory/big_buffer.h"
#include "core/pass/pass_matchers.h"
#include "core/split/cell_text.h"
#include "core/split/split_line.h"
#include "core/split/trim.h"

namespace velisk::pass {
namespace {

using engine::add_irregular_record;
using engine::add_overflow;
using engine::adapt_split_to_output;
using engine::CellForm;
using engine::cells_in_rebuilt_text;
using engine::deleted_columns;
using engine::expected_field_count;
using engine::fixed_width_chars;
using engine::FreeTextMatcher;
using engine::FreeTextScratch;
using engine::holds_byte_of;
using engine::is_irregular_record;
using engine::is_progress_point;
using engine::keep_record_bounds;
using engine::mode_eq;
using engine::needs_quotes;
using engine::note_unrecognized_cells;
using engine::OutputBounds;
using engine::OutputSplit;
using engine::output_layout;
using engine::pad_fixed_field;
using engine::ProgressReporter;
using engine::quoted_form;
using engine::replace_free_text;
using engine::replace_value;
using engine::reserve_existing_tokens;
using engine::ResultStats;
using engine::shift_cell_spans;
using engine::UnrecognizedCell;

std::size_t line_feeds(std::string_view text) {
  std::size_t n = 0;
  for (const char* p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
    ++n;
  return n;
}

class TextPass {
 public:
  TextPass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
           ProgressReporter& reporter, const search::AutomatonLimits& limits)
      : text_(text), config_(config), table_(table), reporter_(reporter), limits_(limits) {}

  PassResult run();

 private:
  using Record = split::SplitRecord;

  const std::vector<Record>& records() const { return split_.records; }
  std::uint64_t offset_of(const Record& r) const { return static_cast<std::uint64_t>(r.text.data() - text_.data()); }
  bool is_header(std::size_t i) const { return split_.header_index && *split_.header_index == i; }
  bool is_data(std::size_t i) const {
    return i >= config_.split.skip_lines && !is_header(i) && !split::is_blank(records()[i].text);
  }
  bool report(std::uint64_t done) { return reporter_.report(done, total_); }
  bool alive(std::uint64_t bytes_done) { return reporter_.check_long_unit(bytes_done); }

  void set_up();
  Status<PassError> prepare();
  Status<PassError> collect_global_values();
  Status<PassError> build_matchers();
  Status<PassError> main_pass();
  Status<PassError> skipped_record(const Record& r);
  Status<PassError> free_text(const FreeTextMatcher& matcher, const Record& r);
  Status<PassError> cell_free_text(const FreeTextMatcher& matcher, const Record& r);
  Status<PassError> record_steps(std::size_t i, const Record& r);
  std::uint64_t delete_columns();
  Status<PassError> apply_rule(const config::ColumnRule& rule, const Record& r);
  void note_unrecognized(const config::ColumnRule& rule, const Record& r);
  std::uint64_t value_end(std::size_t cell_index) const;
  bool write_replacement(std::string replacement, const Record& r, std::size_t cell_index);
  void close_open_cell(const Record& r);
  bool may_recut(std::string_view piece, bool quoted) const;
  void note_piece(std::string_view piece, bool quoted);
  void note_record_pieces(const Record& r);
  void keep_bounds_if_recut(std::uint64_t start, std::uint64_t end, bool undecided);

  std::string_view text_;
  const config::AnonConfig& config_;
  MappingTable& table_;
  ProgressReporter& reporter_;
  const search::AutomatonLimits& limits_;

  detect::SplitResult split_;
  bool quoted_ = false;
  bool fixed_ = false;
  bool spaces_ = false;
  std::string_view separator_;  // of a delimited split, for the quoting rule
  OutputSplit output_split_;
  split::SplitSpec output_spec_;  // the cut of the output: the source's, narrowed for deleted fixed fields
  std::vector<std::uint64_t> deleted_;
  std::vector<const config::ColumnRule*> active_;
  std::uint64_t total_ = 0;
  std::vector<std::uint8_t> irregular_;  // per record; empty without any column rule

  std::optional<FreeTextMatcher> base_matcher_;
  std::optional<FreeTextMatcher> data_matcher_;  // with the global values, when they are on
  const FreeTextMatcher* data_ = nullptr;

  std::string out_;
  ResultStats stats_;
  OutputBounds bounds_;

  // What the current record's written pieces may do to a re-split of it.
  bool may_recut_ = false;
  bool line_break_ = false;
  std::size_t deletions_ = 0;  // the first entries of map_, which remove columns

  // Buffers reused from record to record.
  split::LineSplit cells_;
  split::CellText cell_;
  engine::SpanReplacements map_;
  engine::SpanReplacements cell_map_;
  FreeTextScratch scratch_;
  std::vector<UnrecognizedCell> unrecognized_;
  std::vector<std::uint8_t> taken_;  // per cell: deleted, or written by a rule or the free-text pass
  std::vector<split::Span> expected_;
  split::LineSplit recut_;
};

bool holds_line_break(std::string_view piece) { return holds_byte_of(piece, "\r\n"); }
bool holds_blank(std::string_view piece) { return holds_byte_of(piece, " \t"); }

void TextPass::set_up() {
  // Room for every record at once: growing the list would copy it and touch
  // twice its memory. Line feeds are counted (a text of lone CRs grows it).
  split_.records.reserve(line_feeds(text_) + 1);
  detect::detect_and_split(text_, config_.split, split_);
  if (const auto* d = std::get_if<split::Delimited>(&split_.split_spec)) {
    quoted_ = d->quotes;
    // An empty separator cuts at tabs.
    separator_ = d->separator.empty() ? std::string_view("\t") : std::string_view(d->separator);
  }
  fixed_ = std::holds_alternative<split::Fixed>(split_.split_spec);
  spaces_ = std::holds_alternative<split::Spaces>(split_.split_spec);
  deleted_ = deleted_columns(config_.columns);
  output_split_ = adapt_split_to_output(split_.separator, config_.split, deleted_);
  output_spec_ = output_layout(output_split_);
  static const config::Mode kDelete = config::ModeDelete{};
  for (const config::ColumnRule& rule : config_.columns)
    if (!mode_eq(rule.mode, kDelete)) active_.push_back(&rule);
  // Rules run in column order, so that what a record's cells hold is noted in
  // the order of the text whatever order the settings list them in.
  std::stable_sort(active_.begin(), active_.end(),
                   [](const config::ColumnRule* a, const config::ColumnRule* b) { return a->index < b->index; });
  total_ = records().size();
  if (config_.global_values) total_ *= 2;
}

// Field counts for the irregular records and, with numbering rules, the
// tokens the input already holds: one cut of every data record serves both.
Status<PassError> TextPass::prepare() {
  if (deleted_.empty() && active_.empty()) return ok_unit;
  if (!report(0)) return Err{PassError::cancelled()};
  const bool reserve = std::any_of(active_.begin(), active_.end(), [](const config::ColumnRule* rule) {
    return std::holds_alternative<config::ModeNumbering>(rule->mode);
  });
  if (records().empty()) return ok_unit;

  std::vector<std::uint64_t> counts;  // per data record
  std::vector<std::uint8_t> open_quotes;
  counts.reserve(records().size());
  open_quotes.reserve(records().size());
  for (std::size_t i = 0; i < records().size(); ++i) {
    // Done stays 0 until the table is ready.
    if (reserve && is_progress_point(i) && !report(0)) return Err{PassError::cancelled()};
    if (!is_data(i)) continue;
    const Record& r = records()[i];
    split::split_line(split_.split_spec, r.text, cells_);
    if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
    counts.push_back(cells_.cells.size());
    open_quotes.push_back(cells_.open_quote ? 1 : 0);
    if (!reserve) continue;
    for (const config::ColumnRule* rule : active_) {
      const auto* numbering = std::get_if<config::ModeNumbering>(&rule->mode);
      if (numbering == nullptr || rule->index >= cells_.cells.size()) continue;
      const split::Span c = cells_.cells[rule->index];
      split::cell_text(r.text, c.start, c.end, quoted_, cell_);
      reserve_existing_tokens(table_, numbering->text, cell_.text);
      if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
    }
  }

  std::optional<std::uint64_t> header_count;
  if (split_.header_index)
    header_count = split::count_fields(split_.split_spec, records()[*split_.header_index].text);
  const std::uint64_t expected = expected_field_count(counts, header_count);
  std::optional<split::SplitSpec> unquoted;
  if (quoted_) unquoted = split::resolve_separator(split_.separator, false);
  irregular_.assign(records().size(), 0);
  std::size_t k = 0;
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (!is_data(i)) continue;
    irregular_[i] = is_irregular_record(records()[i].text, counts[k], open_quotes[k] != 0, expected,
                                        unquoted ? &*unquoted : nullptr)
                        ? 1
                        : 0;
    ++k;
  }
  return ok_unit;
}

// Gives every value of the run's columns its table entry before any free
// text is searched, so that the global values hold them all.
Status<PassError> TextPass::collect_global_values() {
  if (!config_.global_values) return ok_unit;
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (is_progress_point(i) && !report(i)) return Err{PassError::cancelled()};
    if (active_.empty() || !is_data(i)) continue;
    const Record& r = records()[i];
    split::split_line(split_.split_spec, r.text, cells_);
    if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
    for (const config::ColumnRule* rule : active_) {
      if (rule->index >= cells_.cells.size()) continue;
      const split::Span c = cells_.cells[rule->index];
      split::cell_text(r.text, c.start, c.end, quoted_, cell_);
      if (cell_.text.empty()) continue;
      (void)replace_value(rule->mode, cell_.text, table_, config_.normalize);
      if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
    }
  }
  return ok_unit;
}

Status<PassError> TextPass::build_matchers() {
  auto base = word_matcher(config_, limits_);
  if (!base) return Err{std::move(base.error())};
  base_matcher_ = std::move(*base);
  data_ = &*base_matcher_;
  if (!config_.global_values) return ok_unit;

  auto words = word_matcher(config_, limits_);
  if (!words) return Err{std::move(words.error())};
  auto data = with_global_values(std::move(*words), global_entry_kinds(config_.columns), table_, limits_);
  if (!data) return Err{std::move(data.error())};
  data_matcher_ = std::move(*data);
  data_ = &*data_matcher_;
  return ok_unit;
}

// The record searched as one text: lines before the data, and space-aligned
// records, where a run of blanks parts cells but also the words of a name or
// the groups of a phone number, which a search cell by cell would miss.
Status<PassError> TextPass::free_text(const FreeTextMatcher& matcher, const Record& r) {
  auto done = replace_free_text(matcher, r.text, map_, table_, stats_, scratch_);
  if (!done) return Err{PassError::other(std::move(done.error().message))};
  if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
  return ok_unit;
}

// Each cell that no rule wrote is searched as its value (quotes removed,
// doubled quotes undone), so that no match takes a separator or a quote, and
// a changed cell is written back in its syntax like a rule's replacement.
Status<PassError> TextPass::cell_free_text(const FreeTextMatcher& matcher, const Record& r) {
  for (std::size_t k = 0; k < cells_.cells.size(); ++k) {
    const split::Span c = cells_.cells[k];
    if (c.start == c.end || taken_[k] != 0) continue;
    // A cell that does not begin with a quote is its trimmed text, read in place.
    const split::TrimmedSpan t = split::trim_white_space(r.text, c.start, c.end);
    std::string_view value = r.text.substr(t.start, t.end - t.start);
    cell_.start = t.start;
    cell_.end = t.end;
    cell_.quoted = false;
    if (quoted_ && !value.empty() && value.front() == '"') {
      split::cell_text(r.text, c.start, c.end, true, cell_);
      value = cell_.text;
    }
    if (value.empty()) continue;
    cell_map_.clear();
    auto done = replace_free_text(matcher, value, cell_map_, table_, stats_, scratch_);
    if (!done) return Err{PassError::other(std::move(done.error().message))};
    if (!cell_map_.empty()) {
      std::string rewritten;
      engine::rebuild_text(cell_map_, value, rewritten);
      (void)write_replacement(std::move(rewritten), r, k);
    }
    if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
  }
  return ok_unit;
}

// Each run of consecutive deleted columns goes with one separator: the one
// after it, or the one before it when it reaches the record's last cell.
std::uint64_t TextPass::delete_columns() {
  const std::size_t n = cells_.cells.size();
  std::uint64_t removed = 0;
  for (std::size_t k = 0; k < deleted_.size() && deleted_[k] < n;) {
    const std::size_t first = deleted_[k];
    std::size_t last = first;
    while (k + 1 < deleted_.size() && deleted_[k + 1] == last + 1 && last + 1 < n) {
      ++last;
      ++k;
    }
    ++k;
    removed += last - first + 1;
    for (std::size_t d = first; d <= last; ++d) taken_[d] = 1;
    std::uint64_t start = cells_.cells[first].start;
    std::uint64_t end = cells_.cells[last].end;
    if (last + 1 < n)
      end = cells_.separators[last].end;
    else if (first > 0)
      start = cells_.separators[first - 1].start;
    map_.insert_span(start, end, std::string());
  }
  return removed;
}

// Whether a piece written in a record may make a re-split cut it otherwise:
// a blank, or nothing, between blank-separated cells; a byte of the separator
// outside quotes (a separator of several bytes may begin in a piece and end
// after it). A fixed-width piece moves the cuts only by overflowing.
bool TextPass::may_recut(std::string_view piece, bool quoted) const {
  if (spaces_) return piece.empty() || holds_blank(piece);
  return !fixed_ && !quoted && holds_byte_of(piece, separator_);
}

void TextPass::note_piece(std::string_view piece, bool quoted) {
  line_break_ = line_break_ || holds_line_break(piece);
  may_recut_ = may_recut_ || may_recut(piece, quoted);
}

// The same for the pieces that a search of the whole record wrote, which may
// also span blanks of the source.
void TextPass::note_record_pieces(const Record& r) {
  for (const auto& [key, piece] : map_.entries()) {
    if (key.insertion < deletions_) continue;
    note_piece(piece, false);
    if (spaces_ && holds_blank(r.text.substr(key.start, key.end - key.start))) may_recut_ = true;
  }
}

// Where the value of cell `cell_index` (read into cell_) ends in the record:
// its trimmed end, but the record's end for a quoted cell never closed,
// whose trailing blanks are inside its quote and may hold the separator.
std::uint64_t TextPass::value_end(std::size_t cell_index) const {
  if (quoted_ && cells_.open_quote && cell_index + 1 == cells_.cells.size()) return cells_.cells[cell_index].end;
  return cell_.end;
}

bool TextPass::write_replacement(std::string replacement, const Record& r, std::size_t cell_index) {
  const split::Span c = cells_.cells[cell_index];
  if (!fixed_) {
    const bool quote = needs_quotes(replacement, cell_.quoted, quoted_, separator_);
    if (quote) replacement = quoted_form(replacement);
    // With quotes on, a piece left unquoted holds no quote, no line break and
    // no separator: only a separator of several bytes needs a look.
    const bool plain = quoted_ && !quote;
    const bool breaks = !plain && holds_line_break(replacement);
    const bool recut = (!plain || separator_.size() > 1) && may_recut(replacement, quote);
    if (!map_.insert_span(cell_.start, value_end(cell_index), std::move(replacement))) return false;
    taken_[cell_index] = 1;
    line_break_ = line_break_ || breaks;
    may_recut_ = may_recut_ || recut;
    return true;
  }
  const bool breaks = holds_line_break(replacement);
  if (cell_index + 1 == cells_.cells.size()) {
    // The last field has no width: its blanks stay, and a longer value may
    // reach a cut that the record did not.
    const bool longer =
        fixed_width_chars(replacement) > fixed_width_chars(r.text.substr(cell_.start, cell_.end - cell_.start));
    if (!map_.insert_span(cell_.start, cell_.end, std::move(replacement))) return false;
    taken_[cell_index] = 1;
    line_break_ = line_break_ || breaks;
    may_recut_ = may_recut_ || longer;
    return true;
  }
  // The field's leading blanks stay; a replacement that does not fit moves the rest of the line.
  std::string written(r.text.substr(c.start, cell_.start - c.start));
  written += replacement;
  const bool overflow = pad_fixed_field(written, fixed_width_chars(r.text.substr(c.start, c.end - c.start)));
  if (!map_.insert_span(c.start, c.end, std::move(written))) return false;
  taken_[cell_index] = 1;
  line_break_ = line_break_ || breaks;
  if (overflow) {
    add_overflow(stats_, r.line_no);
    may_recut_ = true;
  }
  return true;
}

// A record that ends inside a quoted cell never closed is irregular; kept as
// it is, its open quote would take the next lines whose written cells hold
// quotes. Its last cell is written closed, with the value it was read as.
void TextPass::close_open_cell(const Record& r) {
  if (!quoted_ || !cells_.open_quote) return;
  const std::size_t k = cells_.cells.size() - 1;
  const split::Span c = cells_.cells[k];
  if (taken_[k] != 0) return;
  split::cell_text(r.text, c.start, c.end, true, cell_);
  (void)write_replacement(std::string(cell_.text), r, k);
}

// Keeps the cells of the record just written at [start, end) when the
// output's layout would cut it otherwise, and those of a record with cells to
// decide on: the identifier a decision writes there may be cut otherwise (a
// last fixed-width field that grows, a separator made of its letters).
void TextPass::keep_bounds_if_recut(std::uint64_t start, std::uint64_t end, bool undecided) {
  if (!may_recut_ && !line_break_ && !undecided) return;
  cells_in_rebuilt_text(map_, cells_.cells, deleted_, expected_);
  if (!line_break_ && !undecided) {
    split::split_line(output_spec_, std::string_view(out_).substr(start, end - start), recut_);
    if (!recut_.open_quote && recut_.cells == expected_) return;
  }
  keep_record_bounds(bounds_, start, end, out_.size(), expected_);
}

void TextPass::note_unrecognized(const config::ColumnRule& rule, const Record& r) {
  const split::Span c = cells_.cells[rule.index];
  UnrecognizedCell cell;
  cell.start = cell_.start;
  cell.end = value_end(rule.index);
  if (fixed_ && rule.index + 1 < cells_.cells.size()) {
    cell.form = CellForm::FixedWidth;
    cell.end = c.end;
    cell.width = fixed_width_chars(r.text.substr(cell.start, cell.end - cell.start));
  } else {
    cell.form = cell_.quoted ? CellForm::Quoted : CellForm::Plain;
  }
  // A value already removed with its column or replaced by an earlier rule
  // is not in the output to decide on; one noted by an earlier rule is noted.
  if (!map_.span_is_free(cell.start, cell.end)) return;
  if (!unrecognized_.empty() && unrecognized_.back().start == cell.start) return;
  cell.value = cell_.text;
  cell.is_mac = std::holds_alternative<config::ModeFakeMac>(rule.mode);
  unrecognized_.push_back(std::move(cell));
}

Status<PassError> TextPass::apply_rule(const config::ColumnRule& rule, const Record& r) {
  if (rule.index >= cells_.cells.size()) return ok_unit;
  const split::Span c = cells_.cells[rule.index];
  split::cell_text(r.text, c.start, c.end, quoted_, cell_);
  if (cell_.text.empty()) return ok_unit;
  std::optional<std::string> replacement = replace_value(rule.mode, cell_.text, table_, config_.normalize);
  if (!replacement) {
    if (std::holds_alternative<config::ModeFakeMac>(rule.mode) ||
        std::holds_alternative<config::ModeFakeIp>(rule.mode))
      note_unrecognized(rule, r);
  } else if (write_replacement(std::move(*replacement), r, rule.index)) {
    // Rules run in column order: an earlier rule of this column that found no
    // address noted the cell last, and it is now written.
    if (!unrecognized_.empty() && unrecognized_.back().start >= c.start) unrecognized_.pop_back();
    if (std::holds_alternative<config::ModeClear>(rule.mode))
      ++stats_.cells_cleared;
    else
      ++stats_.cells_replaced;
  }
  if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
  return ok_unit;
}

Status<PassError> TextPass::record_steps(std::size_t i, const Record& r) {
  const std::uint64_t output_start = out_.size();
  split::split_line(split_.split_spec, r.text, cells_);
  if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
  taken_.assign(cells_.cells.size(), 0);
  const std::uint64_t removed = delete_columns();
  deletions_ = map_.size();
  const bool header = is_header(i);
  if (!header) {
    stats_.columns_deleted += removed;
    ++stats_.records;
    for (const config::ColumnRule* rule : active_)
      if (auto applied = apply_rule(*rule, r); !applied) return applied;
  }
  // The header's cells get the words and detections, not the global values.
  const FreeTextMatcher& matcher = header ? *base_matcher_ : *data_;
  if (matcher.holds_anything()) {
    if (spaces_) {
      if (auto searched = free_text(matcher, r); !searched) return searched;
      note_record_pieces(r);
    } else if (auto searched = cell_free_text(matcher, r); !searched) {
      return searched;
    }
  }
  close_open_cell(r);
  if (!header && !unrecognized_.empty()) {
    shift_cell_spans(map_, unrecognized_, output_start);
    // A value that the free-text pass wrote away leaves nothing to decide on.
    std::erase_if(unrecognized_, [](const UnrecognizedCell& cell) { return cell.start == cell.end; });
  }
  const bool undecided = !unrecognized_.empty();
  if (undecided) note_unrecognized_cells(stats_, r.line_no, unrecognized_);
  engine::rebuild_text(map_, r.text, out_);
  const std::uint64_t output_end = out_.size();
  out_ += r.terminator;
  keep_bounds_if_recut(output_start, output_end, undecided);
  if (i < irregular_.size() && irregular_[i] != 0) add_irregular_record(stats_, r.line_no, {output_start, out_.size()});
  return ok_unit;
}

// A line before the data is one text: it keeps its columns and gets only the
// words and detections. Its cells are never read again, only its extent:
// a written line break or quote could change it, and so could a replacement
// in lines that a quoted cell joined, or a quote left open.
Status<PassError> TextPass::skipped_record(const Record& r) {
  if (base_matcher_->holds_anything())
    if (auto searched = free_text(*base_matcher_, r); !searched) return searched;
  bool keep = quoted_ && !map_.empty() && holds_line_break(r.text);
  for (const auto& entry : map_.entries())
    keep = keep || holds_line_break(entry.second) || (quoted_ && entry.second.find('"') != std::string::npos);
  const std::uint64_t start = out_.size();
  engine::rebuild_text(map_, r.text, out_);
  const std::uint64_t end = out_.size();
  out_ += r.terminator;
  const std::string_view written = std::string_view(out_).substr(start, end - start);
  if (!keep && !(quoted_ && split::ends_in_open_quote(output_spec_, written))) return ok_unit;
  split::split_line(output_spec_, written, recut_);
  keep_record_bounds(bounds_, start, end, out_.size(), recut_.cells);
  return ok_unit;
}

Status<PassError> TextPass::main_pass() {
  const std::uint64_t offset = config_.global_values ? records().size() : 0;
  const bool copy_all = active_.empty() && deleted_.empty() && !data_->holds_anything();
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (is_progress_point(i) && !report(offset + i)) return Err{PassError::cancelled()};
    const Record& r = records()[i];
    if (!alive(offset_of(r))) return Err{PassError::cancelled()};
    map_.clear();
    may_recut_ = false;
    line_break_ = false;
    deletions_ = 0;
    if (copy_all || split::is_blank(r.text)) {
      out_ += r.text;
    } else if (i < config_.split.skip_lines) {
      if (auto written = skipped_record(r); !written) return written;
      continue;
    } else {
      if (auto written = record_steps(i, r); !written) return written;
      continue;
    }
    out_ += r.terminator;
  }
  return ok_unit;
}

PassResult TextPass::run() {
  const std::size_t entries_at_start = table_.entries().size();
  set_up();
  if (auto prepared = prepare(); !prepared) return Err{std::move(prepared.error())};
  if (auto collected = collect_global_values(); !collected) return Err{std::move(collected.error())};
  if (auto built = build_matchers(); !built) return Err{std::move(built.error())};
  // The output's length is not known (deleted columns shorten it, longer
  // replacements lengthen it): its room is backed as it fills, in large pages.
  memory::reserve_large_pages(out_, text_.size() + text_.size() / 8);
  if (auto written = main_pass(); !written) return Err{std::move(written.error())};
  (void)report(total_);
  stats_.new_entries = table_.entries().size() - entries_at_start;
  return PassOutput{std::move(out_), std::move(stats_), std::move(output_split_), std::move(bounds_)};
}

}  // namespace

PassResult run_text_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                         ProgressReporter& reporter, const search::AutomatonLimits& limits) {
  TextPass pass(text, config, table, reporter, limits);
  return pass.run();
}

}  // namespace velisk::pass
