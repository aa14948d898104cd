#include "core/pass/text_pass.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/detect/detect.h"
#include "core/engine/cell_writing.h"
#include "core/engine/free_text.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/irregular_records.h"
#include "core/engine/issuer.h"
#include "core/engine/numbering.h"
#include "core/engine/output_split.h"
#include "core/engine/replace_value.h"
#include "core/engine/span_replacements.h"
#include "core/engine/span_shift.h"
#include "core/engine/unrecognized_cells.h"
#include "core/liveness.h"
#include "core/memory/big_buffer.h"
#include "core/pass/driver.h"
#include "core/pass/issue_tape.h"
#include "core/pass/pass_matchers.h"
#include "core/pass/record_cut.h"
#include "core/pass/record_plans.h"
#include "core/split/cell_text.h"
#include "core/split/kept_splits.h"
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
using engine::ResultStats;
using engine::shift_cell_spans;
using engine::UnrecognizedCell;
using Record = split::SplitRecord;

bool holds_line_break(std::string_view piece) { return holds_byte_of(piece, "\r\n"); }
bool holds_blank(std::string_view piece) { return holds_byte_of(piece, " \t"); }

// What every record of the pass reads and none writes: the document's cut,
// the run's rules and its searches.
struct Layout {
  Layout(std::string_view t, const config::AnonConfig& c) : text(t), config(c) {}
  std::string_view text;
  const config::AnonConfig& config;
  detect::SplitResult split;
  bool quoted = false;
  bool fixed = false;
  bool spaces = false;
  std::string_view separator;  // of a delimited split, for the quoting rule
  OutputSplit output_split;
  split::SplitShape output_spec;  // the cut of the output: the source's, narrowed for deleted fixed fields
  std::vector<std::uint64_t> deleted;
  std::vector<const config::ColumnRule*> active;
  RecordList records_list;
  // With column rules, data records whose field count is not the usual one
  // are marked irregular as they are written.
  bool marks_irregular = false;
  std::uint64_t expected_fields = 0;
  std::optional<split::SplitShape> unquoted;  // the separator without quotes, when quotes are on
  std::optional<FreeTextMatcher> base_matcher;
  std::optional<FreeTextMatcher> data_matcher;  // with the global values, when they are on
  const FreeTextMatcher* data = nullptr;
  bool copy_all = false;  // nothing to do in any record

  const RecordList& records() const { return records_list; }
  std::uint64_t offset_of(const Record& r) const { return static_cast<std::uint64_t>(r.text.data() - text.data()); }
  bool is_header(std::size_t i) const { return split.header_index && *split.header_index == i; }
  bool is_data(std::size_t i, const Record& r) const {
    return i >= config.split.skip_lines && !is_header(i) && !split::is_blank(r.text);
  }
};

// What records write: their output, statistics and kept bounds, at offsets
// in its own output. One set serves a run of one chunk, or one chunk of
// records of a run on several threads.
struct RecordParts {
  std::string out;
  ResultStats stats;
  OutputBounds bounds;
  std::uint64_t read = 0;  // where in the document the records written end
  // The cells of a chunk's records as its recording cut them, for its
  // writing: clear() leaves them, since the parts are cleared in between.
  split::KeptSplits cuts;
  RecordPlans plans;

  void clear() {
    out.clear();  // its room is written again, not given back and faulted in anew
    stats = {};
    bounds = {};
    read = 0;
  }
};

// Grows the output's room ahead of it, to what the input read so far
// foretells of its length: grown by doubling as it fills, a long output is
// copied while both copies are held, and its last doubling is mostly room
// it never fills. Room not written is never backed. `written`: the output's
// length for the `read` bytes of the document's `total`.
void plan_room(std::string& out, std::uint64_t written, std::uint64_t read, std::uint64_t total) {
  if (read == 0 || read >= total) return;
  const double per_byte = static_cast<double>(written) / static_cast<double>(read);
  const auto rest = static_cast<std::uint64_t>(per_byte * static_cast<double>(total - read) * 1.0625);
  // An early guess from a few odd records stays within bounds; later ones correct it.
  const std::uint64_t foreseen = std::min(written + rest, 4 * total) + 4096;
  if (foreseen <= out.capacity()) return;
  memory::reserve_large_pages(out, static_cast<std::size_t>(std::max(foreseen, out.capacity() + out.capacity() / 4)));
}

// Writes records into their parts, asking the chunk's issuer. A writer that
// does not render only makes the calls to its issuer, in the order a
// rendering one does. Given a log, a writer that does not render notes there
// what its free-text searches claimed, and one that renders claims it again
// without searching.
class RecordWriter {
 public:
  RecordWriter(const Layout& layout, ChunkCall& call, RecordParts& parts)
      : out(parts.out),
        stats(parts.stats),
        bounds(parts.bounds),
        layout_(layout),
        issuer_(call.issuer),
        live_(call.live),
        render_(call.render),
        log_(call.log),
        quoted_(layout.quoted),
        fixed_(layout.fixed),
        spaces_(layout.spaces),
        separator_(layout.separator),
        output_spec_(layout.output_spec),
        deleted_(layout.deleted),
        cursor_(layout.records()) {
    if (log_ != nullptr && !render_) scratch_.log = log_;
    scratch_.live = &live_;
    // A recorded chunk is written again from the cells its recording cut.
    if (log_ != nullptr) {
      kept_ = &parts.cuts;
      plans_ = &parts.plans;
      if (render_) {
        kept_->rewind();
        plans_->next = 0;
      } else {
        kept_->clear();
        plans_->clear();
      }
    }
  }

  // The main pass's work for record `i`.
  Status<PassError> write(std::size_t i);
  // Gives every value of the run's columns in record `i` its table entry.
  Status<PassError> enter_rule_values(std::size_t i);

  std::string& out;
  ResultStats& stats;
  OutputBounds& bounds;
  // Where in the document the records written so far end.
  std::uint64_t read() const { return read_; }

 private:
  // Asked at every record and cell: the run is asked once per stride of the
  // input, which still hears a cancel inside a long record.
  bool alive(std::uint64_t bytes_done) { return paced_.at(bytes_done); }
  // replace_free_text, or its replay from the log.
  // `base`: where the text starts in the document, for the checks inside a long one.
  Status<PassError> search(const FreeTextMatcher& matcher, std::string_view text, std::uint64_t base,
                           engine::SpanReplacements& map);
  std::uint64_t offset_of(const Record& r) const { return layout_.offset_of(r); }
  // Fills cells_ with record `i`'s cells.
  void cut_cells(std::size_t i, const Record& r);

  Status<PassError> skipped_record(const Record& r);
  Status<PassError> free_text(const FreeTextMatcher& matcher, const Record& r);
  Status<PassError> cell_free_text(const FreeTextMatcher& matcher, const Record& r);
  Status<PassError> record_steps(std::size_t i, const Record& r);
  std::uint64_t delete_columns();
  // `k`: the rule's place among the active ones.
  Status<PassError> apply_rule(std::size_t k, const Record& r);
  // Notes record `i`'s plan when it is plain; `calls_at`: where its calls start.
  void plan_record(std::size_t i, const Record& r, std::size_t calls_at, std::uint64_t removed);
  Status<PassError> write_planned(const Record& r, const RecordPlans::Plan& plan);
  // Gives a replacement its written form in a cell of a delimited record; sets
  // what it may do to a re-split of the record.
  void form_piece(std::string& replacement, bool cell_quoted, bool& breaks, bool& recut) const;
  void note_unrecognized(const config::ColumnRule& rule, const Record& r);
  std::uint64_t value_end(std::size_t cell_index) const;
  bool write_replacement(std::string replacement, const Record& r, std::size_t cell_index);
  bool leaves_quote_open() const;
  bool may_recut(std::string_view piece, bool quoted) const;
  void note_piece(std::string_view piece, bool quoted);
  void note_record_pieces(const Record& r);
  void keep_bounds_if_recut(std::uint64_t start, std::uint64_t end, bool undecided, bool open);

  const Layout& layout_;
  engine::Issuer& issuer_;
  Liveness& live_;
  LiveCheck paced_{&live_, 0};
  const bool render_;
  engine::FreeTextLog* const log_;
  std::size_t log_at_ = 0;  // the next call's claims, when replaying
  const bool quoted_;
  const bool fixed_;
  const bool spaces_;
  const std::string_view separator_;
  const split::SplitShape& output_spec_;
  const std::vector<std::uint64_t>& deleted_;
  RecordList::Cursor cursor_;  // the chunk's records, one after the other
  std::uint64_t read_ = 0;
  split::KeptSplits* kept_ = nullptr;  // kept by a recording, taken by its writing
  RecordPlans* plans_ = nullptr;       // likewise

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
  // A planned record's written pieces: (start, end) in the record, then their
  // texts one after the other in piece_text_.
  std::vector<std::pair<RecordPlans::Span, std::uint32_t>> pieces_;
  std::string piece_text_;
};

Status<PassError> RecordWriter::enter_rule_values(std::size_t i) {
  if (layout_.active.empty()) return ok_unit;
  const Record& r = cursor_.at(i);
  if (!layout_.is_data(i, r)) return ok_unit;
  split::split_line(layout_.split.split_shape, r.text, cells_);
  if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
  for (const config::ColumnRule* rule : layout_.active) {
    if (rule->index >= cells_.cells.size()) continue;
    const split::Span c = cells_.cells[rule->index];
    split::cell_text(r.text, c.start, c.end, quoted_, cell_);
    if (cell_.text.empty()) continue;
    (void)issuer_.value(rule->mode, cell_.text, layout_.config.normalize);
    if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
  }
  return ok_unit;
}

// The record searched as one text: lines before the data, and space-aligned
// records, where a run of blanks parts cells but also the words of a name or
// the groups of a phone number, which a search cell by cell would miss.
Status<PassError> RecordWriter::search(const FreeTextMatcher& matcher, std::string_view text, std::uint64_t base,
                                       engine::SpanReplacements& map) {
  if (log_ != nullptr && render_) {
    LiveCheck check(&live_, base);
    if (!engine::replay_free_text(*log_, log_at_, text, map, issuer_, stats, &check))
      return Err{PassError::cancelled()};
    return ok_unit;
  }
  scratch_.live_base = base;
  auto done = replace_free_text(matcher, text, map, issuer_, stats, scratch_);
  if (!done && done.error().cancelled) return Err{PassError::cancelled()};
  if (!done) return Err{PassError::other(std::move(done.error().message))};
  return ok_unit;
}

Status<PassError> RecordWriter::free_text(const FreeTextMatcher& matcher, const Record& r) {
  if (auto searched = search(matcher, r.text, offset_of(r), map_); !searched) return searched;
  if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
  return ok_unit;
}

// Each cell that no rule wrote is searched as its value (quotes removed,
// doubled quotes undone), so that no match takes a separator or a quote, and
// a changed cell is written back in its syntax like a rule's replacement.
Status<PassError> RecordWriter::cell_free_text(const FreeTextMatcher& matcher, const Record& r) {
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
      split::cell_value(r.text, c.start, c.end, true, cell_);
      value = cell_.value;
    }
    if (value.empty()) continue;
    cell_map_.clear();
    if (auto searched = search(matcher, value, offset_of(r) + t.start, cell_map_); !searched) return searched;
    if (!cell_map_.empty()) {
      std::string rewritten;
      if (render_) engine::rebuild_text(cell_map_, value, rewritten);
      (void)write_replacement(std::move(rewritten), r, k);
    }
    if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
  }
  return ok_unit;
}

Status<PassError> RecordWriter::apply_rule(std::size_t k, const Record& r) {
  const config::ColumnRule& rule = *layout_.active[k];
  if (rule.index >= cells_.cells.size()) return ok_unit;
  const split::Span c = cells_.cells[rule.index];
  split::cell_value(r.text, c.start, c.end, quoted_, cell_);
  if (cell_.value.empty()) return ok_unit;
  std::optional<std::string> replacement = issuer_.value(rule.mode, cell_.value, layout_.config.normalize);
  const bool planning = plans_ != nullptr && !render_;
  if (planning)
    plans_->calls.push_back(
        {static_cast<std::uint32_t>(c.start), static_cast<std::uint32_t>(c.end), static_cast<std::uint16_t>(k), false});
  if (!replacement) {
    if (std::holds_alternative<config::ModeFakeMac>(rule.mode) || std::holds_alternative<config::ModeFakeIp>(rule.mode))
      note_unrecognized(rule, r);
  } else if (write_replacement(std::move(*replacement), r, rule.index)) {
    if (planning) plans_->calls.back().written = true;
    // Rules run in column order: an earlier rule of this column that found no
    // address noted the cell last, and it is now written.
    if (!unrecognized_.empty() && unrecognized_.back().start >= c.start) unrecognized_.pop_back();
    if (std::holds_alternative<config::ModeClear>(rule.mode))
      ++stats.cells_cleared;
    else
      ++stats.cells_replaced;
  }
  if (!alive(offset_of(r) + c.end)) return Err{PassError::cancelled()};
  return ok_unit;
}

void RecordWriter::cut_cells(std::size_t i, const Record& r) {
  const auto id = static_cast<std::uint32_t>(i);
  if (kept_ != nullptr && render_ && kept_->take(id, cells_)) return;
  split::split_line(layout_.split.split_shape, r.text, cells_);
  if (kept_ != nullptr && !render_) kept_->keep(id, r.text.size(), cells_);
}

Status<PassError> RecordWriter::record_steps(std::size_t i, const Record& r) {
  const std::uint64_t output_start = out.size();
  cut_cells(i, r);
  if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
  taken_.assign(cells_.cells.size(), 0);
  const std::uint64_t removed = delete_columns();
  deletions_ = map_.size();
  const bool header = layout_.is_header(i);
  const std::size_t calls_at = plans_ != nullptr ? plans_->calls.size() : 0;
  if (!header) {
    stats.columns_deleted += removed;
    ++stats.records;
    for (std::size_t k = 0; k < layout_.active.size(); ++k)
      if (auto applied = apply_rule(k, r); !applied) return applied;
  }
  // The header's cells get the words and detections, not the global values.
  const FreeTextMatcher& matcher = header ? *layout_.base_matcher : *layout_.data;
  if (matcher.holds_anything()) {
    if (spaces_) {
      if (auto searched = free_text(matcher, r); !searched) return searched;
      note_record_pieces(r);
    } else if (auto searched = cell_free_text(matcher, r); !searched) {
      return searched;
    }
  }
  if (!render_) {
    if (plans_ != nullptr) {
      if (!header && !matcher.holds_anything())
        plan_record(i, r, calls_at, removed);
      else
        plans_->calls.resize(calls_at);
    }
    unrecognized_.clear();
    return ok_unit;
  }
  if (!header && !unrecognized_.empty()) {
    shift_cell_spans(map_, unrecognized_, output_start);
    // A value that the free-text pass wrote away leaves nothing to decide on.
    std::erase_if(unrecognized_, [](const UnrecognizedCell& cell) { return cell.start == cell.end; });
  }
  const bool undecided = !unrecognized_.empty();
  if (undecided) note_unrecognized_cells(stats, r.line_no, unrecognized_);
  engine::rebuild_text(map_, r.text, out);
  const std::uint64_t output_end = out.size();
  out += r.terminator;
  keep_bounds_if_recut(output_start, output_end, undecided, leaves_quote_open());
  if (layout_.marks_irregular && !header &&
      is_irregular_record(r.text, cells_.cells.size(), cells_.open_quote, layout_.expected_fields,
                          layout_.unquoted ? &*layout_.unquoted : nullptr))
    add_irregular_record(stats, r.line_no, {output_start, out.size()});
  return ok_unit;
}

// A line before the data is one text: it keeps its columns and gets only the
// words and detections. Its cells are never read again, only its extent:
// a written line break or quote could change it, and so could a replacement
// in lines that a quoted cell joined, or a quote left open.
Status<PassError> RecordWriter::skipped_record(const Record& r) {
  if (layout_.base_matcher->holds_anything())
    if (auto searched = free_text(*layout_.base_matcher, r); !searched) return searched;
  if (!render_) return ok_unit;
  bool keep = quoted_ && !map_.empty() && holds_line_break(r.text);
  for (const auto& entry : map_.entries())
    keep = keep || holds_line_break(entry.second) || (quoted_ && entry.second.find('"') != std::string::npos);
  const std::uint64_t start = out.size();
  engine::rebuild_text(map_, r.text, out);
  const std::uint64_t end = out.size();
  out += r.terminator;
  const std::string_view written = std::string_view(out).substr(start, end - start);
  if (!keep && !(quoted_ && split::ends_in_open_quote(output_spec_, written))) return ok_unit;
  split::split_line(output_spec_, written, recut_);
  keep_record_bounds(bounds, start, end, out.size(), recut_.cells);
  return ok_unit;
}

Status<PassError> RecordWriter::write(std::size_t i) {
  const Record& r = cursor_.at(i);
  read_ = offset_of(r) + r.text.size() + r.terminator.size();
  if (!alive(offset_of(r))) return Err{PassError::cancelled()};
  map_.clear();
  may_recut_ = false;
  line_break_ = false;
  deletions_ = 0;
  if (plans_ != nullptr && render_)
    if (const RecordPlans::Plan* plan = plans_->take(static_cast<std::uint32_t>(i))) return write_planned(r, *plan);
  if (layout_.copy_all || split::is_blank(r.text)) {
    if (render_) {
      out += r.text;
      out += r.terminator;
    }
    return ok_unit;
  }
  if (i < layout_.config.split.skip_lines) return skipped_record(r);
  return record_steps(i, r);
}

bool RecordWriter::may_recut(std::string_view piece, bool quoted) const {
  if (spaces_) return piece.empty() || holds_blank(piece);
  return !fixed_ && !quoted && holds_byte_of(piece, separator_);
}

void RecordWriter::note_piece(std::string_view piece, bool quoted) {
  line_break_ = line_break_ || holds_line_break(piece);
  may_recut_ = may_recut_ || may_recut(piece, quoted);
}

void RecordWriter::note_record_pieces(const Record& r) {
  for (const auto& [key, piece] : map_.entries()) {
    if (key.insertion < deletions_) continue;
    note_piece(piece, false);
    if (spaces_ && holds_blank(r.text.substr(key.start, key.end - key.start))) may_recut_ = true;
  }
}

std::uint64_t RecordWriter::value_end(std::size_t cell_index) const {
  if (quoted_ && cells_.open_quote && cell_index + 1 == cells_.cells.size()) return cells_.cells[cell_index].end;
  return cell_.end;
}

void RecordWriter::form_piece(std::string& replacement, bool cell_quoted, bool& breaks, bool& recut) const {
  const bool quote = needs_quotes(replacement, cell_quoted, quoted_, separator_);
  if (quote) replacement = quoted_form(replacement);
  // With quotes on, a piece left unquoted holds no quote, no line break and
  // no separator: only a separator of several bytes needs a look.
  const bool plain = quoted_ && !quote;
  breaks = !plain && holds_line_break(replacement);
  recut = (!plain || separator_.size() > 1) && may_recut(replacement, quote);
}

// A record is plain when its cells are delimited, no free text is searched
// in it, and nothing but its written pieces is noted of it: its writing needs
// only the table's answers put in their cells.
void RecordWriter::plan_record(std::size_t i, const Record& r, std::size_t calls_at, std::uint64_t removed) {
  const bool plain = !fixed_ && !spaces_ && unrecognized_.empty() && !cells_.open_quote &&
                     r.text.size() <= std::numeric_limits<std::uint32_t>::max() &&
                     layout_.active.size() <= std::numeric_limits<std::uint16_t>::max() &&
                     !(layout_.marks_irregular &&
                       is_irregular_record(r.text, cells_.cells.size(), cells_.open_quote, layout_.expected_fields,
                                           layout_.unquoted ? &*layout_.unquoted : nullptr));
  if (!plain) {
    plans_->calls.resize(calls_at);
    return;
  }
  if (deletions_ > 0)
    for (const auto& [key, piece] : map_.entries())
      if (key.insertion < deletions_)
        plans_->deletions.push_back({static_cast<std::uint32_t>(key.start), static_cast<std::uint32_t>(key.end)});
  plans_->plans.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(plans_->calls.size()),
                           static_cast<std::uint32_t>(plans_->deletions.size()), static_cast<std::uint32_t>(removed)});
  kept_->forget(static_cast<std::uint32_t>(i));
}

// What record_steps writes for a plain record, from its plan: the same calls
// in the same order, the same pieces at the same places.
Status<PassError> RecordWriter::write_planned(const Record& r, const RecordPlans::Plan& plan) {
  if (!alive(offset_of(r) + r.text.size())) return Err{PassError::cancelled()};
  const std::uint64_t output_start = out.size();
  stats.columns_deleted += plan.columns_deleted;
  ++stats.records;
  pieces_.clear();
  piece_text_.clear();
  for (std::uint32_t c = plans_->calls_start(plan); c < plan.calls_end; ++c) {
    const RecordPlans::Call& call = plans_->calls[c];
    const config::ColumnRule& rule = *layout_.active[call.rule];
    split::cell_value(r.text, call.cell_start, call.cell_end, quoted_, cell_);
    std::optional<std::string> replacement = issuer_.value(rule.mode, cell_.value, layout_.config.normalize);
    // Without an answer the replay is out of step, and the run is done again.
    if (!call.written || !replacement) continue;
    bool breaks = false;
    bool recut = false;
    form_piece(*replacement, cell_.quoted, breaks, recut);
    line_break_ = line_break_ || breaks;
    may_recut_ = may_recut_ || recut;
    pieces_.push_back({{static_cast<std::uint32_t>(cell_.start), static_cast<std::uint32_t>(cell_.end)},
                       static_cast<std::uint32_t>(replacement->size())});
    piece_text_ += *replacement;
    if (std::holds_alternative<config::ModeClear>(rule.mode))
      ++stats.cells_cleared;
    else
      ++stats.cells_replaced;
  }
  // The pieces and the removed columns, in the record's order: none overlaps another.
  const RecordPlans::Span* d = plans_->deletions.data() + plans_->deletions_start(plan);
  const RecordPlans::Span* const d_end = plans_->deletions.data() + plan.deletions_end;
  std::size_t pos = 0;
  std::size_t text_at = 0;
  for (std::size_t p = 0; p < pieces_.size() || d != d_end;) {
    if (d != d_end && (p == pieces_.size() || d->start < pieces_[p].first.start)) {
      out.append(r.text.substr(pos, d->start - pos));
      pos = d->end;
      ++d;
      continue;
    }
    const auto& [span, size] = pieces_[p++];
    out.append(r.text.substr(pos, span.start - pos));
    out.append(piece_text_, text_at, size);
    text_at += size;
    pos = span.end;
  }
  out.append(r.text.substr(pos));
  const std::uint64_t output_end = out.size();
  out += r.terminator;
  if (!line_break_ && !may_recut_) return ok_unit;
  // A piece that may change the record's cut: its spans and cells as record_steps has them.
  const RecordPlans::Span* del = plans_->deletions.data() + plans_->deletions_start(plan);
  for (; del != d_end; ++del) (void)map_.insert_span(del->start, del->end, std::string_view());
  deletions_ = map_.size();
  text_at = 0;
  for (const auto& [span, size] : pieces_) {
    (void)map_.insert_span(span.start, span.end, std::string_view(piece_text_).substr(text_at, size));
    text_at += size;
  }
  split::split_line(layout_.split.split_shape, r.text, cells_);
  keep_bounds_if_recut(output_start, output_end, false, false);
  return ok_unit;
}

bool RecordWriter::write_replacement(std::string replacement, const Record& r, std::size_t cell_index) {
  const split::Span c = cells_.cells[cell_index];
  if (!fixed_) {
    bool breaks = false;
    bool recut = false;
    form_piece(replacement, cell_.quoted, breaks, recut);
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
    add_overflow(stats, r.line_no);
    may_recut_ = true;
  }
  return true;
}

// Whether the record's last cell opens a quote that it never closes and
// nothing wrote it: it is written as it stands, so the output's record ends
// inside that quote as the source's did. Only the last cell can: an open
// quote takes the rest of the record.
bool RecordWriter::leaves_quote_open() const { return quoted_ && cells_.open_quote && taken_.back() == 0; }

// An open quote left in the output could take the next lines into its
// record once their written cells hold quotes, which the source's did not:
// the record keeps its cells, and the output is cut afresh after it.
void RecordWriter::keep_bounds_if_recut(std::uint64_t start, std::uint64_t end, bool undecided, bool open) {
  if (!may_recut_ && !line_break_ && !undecided && !open) return;
  cells_in_rebuilt_text(map_, cells_.cells, deleted_, expected_);
  if (!line_break_ && !undecided && !open) {
    split::split_line(output_spec_, std::string_view(out).substr(start, end - start), recut_);
    if (!recut_.open_quote && recut_.cells == expected_) return;
  }
  keep_record_bounds(bounds, start, end, out.size(), expected_);
}

void RecordWriter::note_unrecognized(const config::ColumnRule& rule, const Record& r) {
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
  cell.value = cell_.value;
  cell.is_mac = std::holds_alternative<config::ModeFakeMac>(rule.mode);
  unrecognized_.push_back(std::move(cell));
}

std::uint64_t RecordWriter::delete_columns() {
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

// What a record's fields tell before the table is touched: the field counts
// of the data records (for the irregular ones) and, with numbering rules,
// the values already shaped like their tokens, per chunk in the order found.
struct FieldCounts {
  std::vector<engine::FieldCountTally> tallies;  // per chunk
  std::vector<std::vector<std::pair<const config::ModeNumbering*, std::string>>> tokens;
};

class TextPass {
 public:
  TextPass(std::string_view text, const config::AnonConfig& config, Driver& driver,
           const search::AutomatonLimits& limits)
      : layout_(text, config), driver_(driver), control_(driver.control()), table_(driver.table()), limits_(limits) {}

  PassResult run();

 private:
  const RecordList& records() const { return layout_.records(); }

  Status<PassError> cut();
  void find_header();
  void lay_out();
  Status<PassError> prepare();
  Status<PassError> count_chunk_fields(FieldCounts& found, std::size_t c, const Chunk& chunk, Liveness& live,
                                       UnitPace& pace, bool reserve);
  Status<PassError> collect_global_values();
  Status<PassError> build_matchers();
  Status<PassError> main_pass();

  Layout layout_;
  Driver& driver_;
  RunControl& control_;
  MappingTable& table_;
  const search::AutomatonLimits& limits_;
  std::vector<Chunk> chunks_;  // of records
  RecordParts written_;
};

// Cuts the text into records. Nothing is reported before the records are
// known, so that the total is theirs from the first message on; a cancel is
// heard meanwhile.
Status<PassError> TextPass::cut() {
  const std::string_view text = layout_.text;
  const auto cutter = [&](const split::SplitShape& shape, std::vector<Record>&) {
    return cut_record_list(text, shape, layout_.records_list, driver_);
  };
  if (!control_.go_on() || !detect::detect_and_cut(text, layout_.config.split, layout_.split, cutter))
    return Err{PassError::cancelled()};
  find_header();
  lay_out();
  control_.set_total(layout_.config.global_values ? 2 * records().size() : records().size());
  // Chunks of about the same bytes, and of a bounded number of records. On
  // one thread the call below reads no record.
  const RecordList& list = records();
  RecordList::Cursor cursor(list);
  std::size_t at = 0;
  std::uint64_t at_offset = 0;
  std::vector<Chunk> by_bytes = driver_.chunks(list.size(), [&](std::size_t i) {
    if (i != at || i == 0) {
      at = i;
      at_offset = layout_.offset_of(cursor.at(i));
    }
    return at_offset;
  });
  // A run on one thread is one chunk, whatever its records.
  const std::size_t most = by_bytes.size() <= 1 ? std::numeric_limits<std::size_t>::max() : tuning::kChunkRecords;
  for (const Chunk& c : by_bytes) {
    for (std::size_t first = c.first; first < c.end;) {
      const std::size_t next = c.end - first > most ? first + most : c.end;
      chunks_.push_back({first, next});
      first = next;
    }
  }
  return ok_unit;
}

// The first record after the skipped ones that is not blank, as the split's
// detection would name it from a list of records.
void TextPass::find_header() {
  layout_.split.header_index.reset();
  if (!layout_.config.split.has_header) return;
  RecordList::Cursor cursor(records());
  for (std::size_t i = layout_.config.split.skip_lines; i < records().size(); ++i) {
    if (!split::is_blank(cursor.at(i).text)) {
      layout_.split.header_index = i;
      return;
    }
  }
}

// What the records' cut and the rules say about the output's layout.
void TextPass::lay_out() {
  const config::AnonConfig& config = layout_.config;
  if (const auto* d = std::get_if<split::Delimited>(&layout_.split.split_shape)) {
    layout_.quoted = d->quotes;
    // An empty separator cuts at tabs.
    layout_.separator = d->separator.empty() ? std::string_view("\t") : std::string_view(d->separator);
  }
  layout_.fixed = std::holds_alternative<split::Fixed>(layout_.split.split_shape);
  layout_.spaces = std::holds_alternative<split::Spaces>(layout_.split.split_shape);
  layout_.deleted = deleted_columns(config.columns);
  layout_.output_split = adapt_split_to_output(layout_.split.separator, config.split, layout_.deleted);
  layout_.output_spec = output_layout(layout_.output_split);
  static const config::Mode kDelete = config::ModeDelete{};
  for (const config::ColumnRule& rule : config.columns)
    if (!mode_eq(rule.mode, kDelete)) layout_.active.push_back(&rule);
  // Rules run in column order, so that what a record's cells hold is noted in
  // the order of the text whatever order the settings list them in.
  std::stable_sort(layout_.active.begin(), layout_.active.end(),
                   [](const config::ColumnRule* a, const config::ColumnRule* b) { return a->index < b->index; });
}

// Field counts for the irregular records and, with numbering rules, the
// tokens the input already holds: one cut of every data record serves both.
// The counts are tallied, not kept: the main pass splits each record again
// and tells from its count whether it is irregular.
Status<PassError> TextPass::prepare() {
  const auto& active = layout_.active;
  if (layout_.deleted.empty() && active.empty()) return ok_unit;
  if (!control_.report()) return Err{PassError::cancelled()};
  if (records().empty()) return ok_unit;
  const bool reserve = std::any_of(active.begin(), active.end(), [](const config::ColumnRule* rule) {
    return std::holds_alternative<config::ModeNumbering>(rule->mode);
  });
  FieldCounts found;
  found.tallies.resize(chunks_.size());
  found.tokens.resize(chunks_.size());
  // Done stays 0 until the table is ready.
  auto counted = driver_.read(chunks_, Phase{.counts = false, .points = reserve},
                              [&](std::size_t c, const Chunk& chunk, Liveness& live, UnitPace& pace) {
                                return count_chunk_fields(found, c, chunk, live, pace, reserve);
                              });
  if (!counted) return counted;
  for (const auto& tokens : found.tokens)
    for (const auto& [numbering, token] : tokens) engine::reserve_existing_tokens(table_, numbering->text, token);
  engine::FieldCountTally all;
  for (const engine::FieldCountTally& tally : found.tallies) all.add(tally);
  std::optional<std::uint64_t> header_count;
  if (layout_.split.header_index)
    header_count = split::count_fields(layout_.split.split_shape, records().at(*layout_.split.header_index).text);
  layout_.expected_fields = expected_field_count(all, header_count);
  // Where every line is a record, none spans lines that a lost quote joined.
  if (layout_.quoted && !records().every_line_a_record())
    layout_.unquoted = split::resolve_separator(layout_.split.separator, false);
  layout_.marks_irregular = true;
  return ok_unit;
}

Status<PassError> TextPass::count_chunk_fields(FieldCounts& found, std::size_t c, const Chunk& chunk, Liveness& live,
                                               UnitPace& pace, bool reserve) {
  split::LineSplit cells;
  split::CellText cell;
  LiveCheck paced(&live, 0);
  RecordList::Cursor cursor(records());
  engine::FieldCountTally& tally = found.tallies[c];
  for (std::size_t i = chunk.first; i < chunk.end; ++i) {
    if (!pace.at(i)) return Err{PassError::cancelled()};
    const Record& r = cursor.at(i);
    if (!layout_.is_data(i, r)) continue;
    const std::uint64_t start = layout_.offset_of(r);
    split::split_line(layout_.split.split_shape, r.text, cells);
    if (!paced.at(start + r.text.size())) return Err{PassError::cancelled()};
    tally.add(cells.cells.size());
    if (!reserve) continue;
    for (const config::ColumnRule* rule : layout_.active) {
      const auto* numbering = std::get_if<config::ModeNumbering>(&rule->mode);
      if (numbering == nullptr || rule->index >= cells.cells.size()) continue;
      const split::Span s = cells.cells[rule->index];
      split::cell_value(r.text, s.start, s.end, layout_.quoted, cell);
      if (engine::has_token_shape(numbering->text, cell.value))
        found.tokens[c].emplace_back(numbering, std::string(cell.value));
      if (!paced.at(start + s.end)) return Err{PassError::cancelled()};
    }
  }
  return ok_unit;
}

// Gives every value of the run's columns its table entry before any free
// text is searched, so that the global values hold them all.
Status<PassError> TextPass::collect_global_values() {
  if (!layout_.config.global_values) return ok_unit;
  return driver_.fill(chunks_, Phase{},
                      [&](std::size_t, const Chunk& chunk, ChunkCall& call, NoParts&) -> Status<PassError> {
                        RecordParts unused;
                        RecordWriter writer(layout_, call, unused);
                        for (std::size_t i = chunk.first; i < chunk.end; ++i) {
                          if (!call.pace.at(i)) return Err{PassError::cancelled()};
                          if (auto entered = writer.enter_rule_values(i); !entered) return entered;
                        }
                        return ok_unit;
                      });
}

Status<PassError> TextPass::build_matchers() {
  const config::AnonConfig& config = layout_.config;
  // Hundreds of thousands of global values take a while to build: a cancel is heard meanwhile.
  const search::AutomatonLimits limits = pass_search_limits(limits_, control_.driver_thread(), driver_.runner());
  auto base = word_matcher(config, limits);
  if (!base) return Err{std::move(base.error())};
  layout_.base_matcher = std::move(*base);
  layout_.data = &*layout_.base_matcher;
  if (config.global_values) {
    auto words = word_matcher(config, limits);
    if (!words) return Err{std::move(words.error())};
    auto data = with_global_values(std::move(*words), global_entry_kinds(config.columns), table_, limits);
    if (!data) return Err{std::move(data.error())};
    layout_.data_matcher = std::move(*data);
    layout_.data = &*layout_.data_matcher;
  }
  layout_.copy_all = layout_.active.empty() && layout_.deleted.empty() && !layout_.data->holds_anything();
  return ok_unit;
}

Status<PassError> TextPass::main_pass() {
  // The output's length is not known (deleted columns shorten it, longer
  // replacements lengthen it): its room is backed as it fills, in large pages.
  memory::reserve_large_pages(written_.out, layout_.text.size() + layout_.text.size() / 8);
  const std::uint64_t offset = layout_.config.global_values ? records().size() : 0;
  const std::uint64_t total = layout_.text.size();
  return driver_.issue<RecordParts>(
      chunks_, Phase{.base = offset},
      [&](std::size_t, const Chunk& chunk, ChunkCall& call, RecordParts& parts) -> Status<PassError> {
        RecordWriter writer(layout_, call, parts);
        // One chunk writes the run's output itself.
        const bool whole = &parts == &written_;
        for (std::size_t i = chunk.first; i < chunk.end; ++i) {
          if (!call.pace.at(i)) return Err{PassError::cancelled()};
          if (whole && engine::is_progress_point(i - chunk.first))
            plan_room(parts.out, parts.out.size(), writer.read(), total);
          if (auto written = writer.write(i); !written) return written;
        }
        parts.read = writer.read();
        return ok_unit;
      },
      written_,
      [total](RecordParts& into, RecordParts& part) {
        plan_room(into.out, into.out.size() + part.out.size(), part.read, total);
        const std::uint64_t at = into.out.size();
        into.out += part.out;
        engine::append_stats(into.stats, std::move(part.stats), at);
        engine::append_bounds(into.bounds, part.bounds, at);
      });
}

PassResult TextPass::run() {
  const std::size_t entries_at_start = table_.entries().size();
  for (auto step : {&TextPass::cut, &TextPass::prepare, &TextPass::collect_global_values, &TextPass::build_matchers,
                    &TextPass::main_pass})
    if (auto done = (this->*step)(); !done) return Err{std::move(done.error())};
  control_.finish();
  written_.stats.new_entries = table_.entries().size() - entries_at_start;
  return PassOutput{std::move(written_.out), std::move(written_.stats), std::move(layout_.output_split),
                    std::move(written_.bounds), driver_.chunks_redone()};
}

}  // namespace

PassResult run_text_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                         ProgressReporter& reporter, const search::AutomatonLimits& limits,
                         engine::TaskRunner& runner) {
  RunControl control(reporter);
  Driver driver(runner, table, control, text);
  return TextPass(text, config, driver, limits).run();
}

}  // namespace velisk::pass
