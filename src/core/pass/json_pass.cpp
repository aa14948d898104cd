#include "core/pass/json_pass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/engine/free_text.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/issuer.h"
#include "core/engine/json_string_free_text.h"
#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"
#include "core/engine/result_stats.h"
#include "core/engine/span_shift.h"
#include "core/engine/unrecognized_cells.h"
#include "core/json/json_writer.h"
#include "core/json/scan.h"
#include "core/json/separator_counts.h"
#include "core/json/value_edits.h"
#include "core/liveness.h"
#include "core/memory/big_buffer.h"
#include "core/memory/free_pages.h"
#include "core/pass/driver.h"
#include "core/pass/issue_tape.h"
#include "core/pass/pass_matchers.h"

namespace velisk::pass {
namespace {

using engine::TextSpan;
using json::JsonKeySpan;
using json::JsonKind;
using json::JsonOwner;
using json::JsonValue;
using json::JsonValueScan;

template <class M>
bool is(const config::Mode& mode) {
  return std::holds_alternative<M>(mode);
}

// Whether replace_value records anything in the table for this mode: only
// those modes matter before the global-value search is built.
bool records_in_table(const config::Mode& mode) {
  return is<config::ModeNumbering>(mode) || is<config::ModeFakeMac>(mode) || is<config::ModeFakeIp>(mode) ||
         is<config::ModeRandom>(mode);
}

// The values and keys the pass reads: those of its own scan, or those of the
// index the document kept from its opening, which the pass only reads. The
// owners and member lists are only in a scan of its own.
class ScannedUnits {
 public:
  ScannedUnits(std::string_view text, JsonValueScan& scan, std::shared_ptr<const json::JsonValueIndex> index)
      : text_(text), scan_(scan), kept_(std::move(index)), index_(kept_.get()) {}

  std::size_t value_count() const { return index_ ? index_->value_count() : scan_.values.size(); }
  JsonValue value(std::size_t i) const { return index_ ? index_->value(i, text_) : scan_.values[i]; }
  std::size_t key_count() const { return index_ ? index_->key_count() : scan_.keys.size(); }
  JsonKeySpan key(std::size_t k) const { return index_ ? index_->key(k, text_) : scan_.keys[k]; }
  std::uint64_t key_start(std::size_t k) const { return index_ ? index_->key_start(k) : scan_.keys[k].start; }
  std::size_t path_count() const { return index_ ? index_->path_count() : scan_.path_count(); }
  std::string path(std::uint32_t path_id) const { return index_ ? index_->path(path_id) : scan_.path(path_id); }
  const JsonValueScan& scan() const { return scan_; }
  // The scan, and the index unless someone else still holds it, give their
  // memory back before the output takes its own.
  void release() {
    scan_ = JsonValueScan{};
    index_ = nullptr;
    kept_.reset();
  }

 private:
  std::string_view text_;
  JsonValueScan& scan_;
  std::shared_ptr<const json::JsonValueIndex> kept_;
  const json::JsonValueIndex* index_;
};

// The mode of each scanned path. A path is looked up once, the first time a
// value has it, so that a document of many values and few paths costs one
// hash lookup per path, and paths no value has are never built.
class PathRules {
 public:
  PathRules(const std::vector<config::JsonRule>& rules, const ScannedUnits& scan) : rules_(rules), scan_(scan) {
    for (std::size_t i = 0; i < rules.size(); ++i) by_path_.insert_or_assign(rules[i].path, i);
    if (!by_path_.empty()) by_id_.assign(scan.path_count(), kUnknown);
  }

  bool empty() const { return by_path_.empty(); }

  // Looks every path up now, so that mode() no longer writes and threads may share it.
  void look_at_every_path() {
    if (by_path_.empty()) return;
    for (std::size_t id = 0; id < by_id_.size(); ++id) {
      const auto it = by_path_.find(scan_.path(static_cast<std::uint32_t>(id)));
      by_id_[id] = it == by_path_.end() ? kNoRule : static_cast<std::int64_t>(it->second);
    }
  }

  const config::Mode* mode(const JsonValue& item) {
    if (by_path_.empty()) return nullptr;
    std::int64_t& slot = by_id_[item.path_id];
    if (slot == kUnknown) {
      const auto it = by_path_.find(scan_.path(item.path_id));
      slot = it == by_path_.end() ? kNoRule : static_cast<std::int64_t>(it->second);
    }
    return slot == kNoRule ? nullptr : &rules_[static_cast<std::size_t>(slot)].mode;
  }

 private:
  static constexpr std::int64_t kUnknown = -2;
  static constexpr std::int64_t kNoRule = -1;

  const std::vector<config::JsonRule>& rules_;
  const ScannedUnits& scan_;
  // Path -> the last rule with it.
  std::unordered_map<std::string, std::size_t, engine::TextHash, std::equal_to<>> by_path_;
  std::vector<std::int64_t> by_id_;  // path number -> rule, kNoRule, or kUnknown before the first look
};

// What the pass's values and keys leave for its end: the edits, the
// statistics, the members to remove and the values no address was read in.
// A run of one chunk fills the pass's own; on several, each chunk fills its
// own and they are appended in order.
struct WrittenParts {
  json::ValueEdits edits;
  engine::ResultStats stats;
  std::vector<JsonOwner> deleted;
  // Values in which a fake-address rule found no address, with their source spans.
  std::vector<engine::UnrecognizedCell> unread;

  void clear() {
    edits.clear();
    stats = {};
    deleted.clear();
    unread.clear();
  }
  void append(WrittenParts& later) {
    edits.append(later.edits);
    engine::append_stats(stats, std::move(later.stats), 0);
    deleted.insert(deleted.end(), later.deleted.begin(), later.deleted.end());
    for (engine::UnrecognizedCell& cell : later.unread) unread.push_back(std::move(cell));
    later.clear();
  }
};

// What every value and key reads and none writes.
struct JsonDocument {
  JsonDocument(std::string_view t, const config::AnonConfig& c, const ScannedUnits& s)
      : text(t), config(c), scan(s), rules(c.json_rules, s) {}
  std::string_view text;
  const config::AnonConfig& config;
  const ScannedUnits& scan;
  // Every path is looked at before the values are shared out: the chunks only read it.
  PathRules rules;
  engine::FreeTextMatcher matcher;
  bool free_text = false;

  std::string_view token(std::uint64_t start, std::uint64_t end) const { return text.substr(start, end - start); }
};

// What the table answered to the rule values of one chunk of values when the
// global values were collected, in order. A value has its entry from then on
// and asking it again changes nothing: the values' phase asks the table no
// more about them.
class RuleAnswers {
 public:
  void add(const std::optional<std::string>& answer) {
    sizes_.push_back(answer ? static_cast<std::uint32_t>(answer->size()) : kNone);
    if (answer) texts_ += *answer;
  }

  // Reads the answers back in their order.
  class Reader {
   public:
    explicit Reader(const RuleAnswers& answers) : answers_(answers) {}
    // The next answer; none past the last one too (its writer is then out of step).
    std::optional<std::string> next() {
      if (at_ == answers_.sizes_.size()) {
        past_end_ = true;
        return std::nullopt;
      }
      const std::uint32_t size = answers_.sizes_[at_++];
      if (size == kNone) return std::nullopt;
      const std::size_t from = text_at_;
      text_at_ += size;
      return std::string(answers_.texts_, from, size);
    }
    bool in_step() const { return !past_end_ && at_ == answers_.sizes_.size(); }

   private:
    const RuleAnswers& answers_;
    std::size_t at_ = 0;
    std::size_t text_at_ = 0;
    bool past_end_ = false;
  };

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::string texts_;
  std::vector<std::uint32_t> sizes_;
};

// Writes values and keys into its parts, asking the chunk's issuer for
// replacements: one writer per chunk (see driver.h). A writer that does not
// render only makes the calls to the table, in the order a rendering one
// does. Given a log, a writer that does not render notes there what its
// free-text searches claimed, and one that renders claims it again without
// searching.
class ValueWriter {
 public:
  ValueWriter(JsonDocument& doc, ChunkCall& call, WrittenParts& parts)
      : doc_(doc), issuer_(call.issuer), parts_(parts), live_(call.live), render_(call.render), log_(call.log) {
    if (log_ != nullptr && !render_) scratch_.log = log_;
    scratch_.live = &live_;
  }

  // Answers the rule values from `known` rather than from the table.
  void answer_from(RuleAnswers::Reader* known) { known_ = known; }

  // Gives the value's rule value its table entry, before the global-value
  // search is built from the table; adds the answer to `answers` when set.
  void enter_rule_value(std::size_t i, RuleAnswers* answers = nullptr) {
    const JsonValue item = doc_.scan.value(i);
    const config::Mode* mode = doc_.rules.mode(item);
    if (mode == nullptr || !records_in_table(*mode)) return;
    const auto value = scalar_text(item);
    if (!value || value->empty()) return;
    auto answer = issuer_.value(*mode, *value, doc_.config.normalize);
    if (answers != nullptr) answers->add(answer);
  }

  // The value's rule, or the free-text pass over a string without one.
  Status<PassError> write_value(std::size_t i) {
    const JsonValue item = doc_.scan.value(i);
    const config::Mode* mode = doc_.rules.mode(item);
    if (mode == nullptr) {
      if (item.kind == JsonKind::String) return free_text(item.start, item.end);
      return ok_unit;
    }
    if (is<config::ModeClear>(*mode)) {
      if (item.kind != JsonKind::Null) put_null(item);
      return ok_unit;
    }
    if (is<config::ModeDelete>(*mode)) {
      // Owners are scanned whenever a rule deletes.
      if (const JsonOwner& owner = doc_.scan.scan().owners[i]; owner.object != JsonValueScan::kNoObject) {
        parts_.deleted.push_back(owner);
        ++parts_.stats.columns_deleted;
      } else {
        put_null(item);
      }
      return ok_unit;
    }
    const auto value = scalar_text(item);
    if (!value || value->empty()) return ok_unit;
    std::optional<std::string> replacement = known_ != nullptr && records_in_table(*mode)
                                                 ? known_->next()
                                                 : issuer_.value(*mode, *value, doc_.config.normalize);
    if (replacement) {
      if (render_) {
        written_.clear();
        json::write_string(written_, *replacement);
        parts_.edits.insert_span(item.start, item.end, written_);
      }
      ++parts_.stats.cells_replaced;
      return ok_unit;
    }
    parts_.unread.push_back(
        {engine::CellForm::JsonString, 0, std::string(*value), item.start, item.end, is<config::ModeFakeMac>(*mode)});
    if (item.kind == JsonKind::String) return free_text(item.start, item.end);
    return ok_unit;
  }

  // The free-text pass over a key.
  Status<PassError> write_key(const JsonKeySpan& key) { return free_text(key.start, key.end); }

 private:
  // The value of a scalar as its rule sees it; none for null. The view lasts
  // until the next call.
  std::optional<std::string_view> scalar_text(const JsonValue& item) {
    switch (item.kind) {
      case JsonKind::Null: return std::nullopt;
      case JsonKind::String: return json::json_string_text(doc_.token(item.start, item.end), buffer_);
      case JsonKind::Number:
      case JsonKind::Boolean: break;
    }
    return doc_.token(item.start, item.end);
  }

  void put_null(const JsonValue& item) {
    if (render_) parts_.edits.insert_span(item.start, item.end, "null");
    ++parts_.stats.cells_cleared;
  }

  // The free-text pass over the string token at [start, end) of the source,
  // or its replay from the log.
  Status<PassError> free_text(std::uint64_t start, std::uint64_t end) {
    if (!doc_.free_text) return ok_unit;
    const std::string_view token = doc_.token(start, end);
    if (log_ != nullptr && render_) {
      LiveCheck check(&live_, start);
      const auto replayed = json::replay_in_json_string(*log_, log_at_, token, issuer_, parts_.stats, &check);
      if (check.stopped()) return Err{PassError::cancelled()};
      if (replayed) parts_.edits.insert_span(start, end, *replayed);
      return ok_unit;
    }
    scratch_.live_base = start;
    auto replaced = json::replace_in_json_string(doc_.matcher, token, issuer_, parts_.stats, scratch_, render_);
    if (!replaced && replaced.error().cancelled) return Err{PassError::cancelled()};
    if (!replaced) return Err{PassError::other(std::move(replaced.error().message))};
    if (render_ && *replaced) parts_.edits.insert_span(start, end, **replaced);
    return ok_unit;
  }

  JsonDocument& doc_;
  engine::Issuer& issuer_;
  WrittenParts& parts_;
  Liveness& live_;
  const bool render_;
  engine::FreeTextLog* const log_;
  std::size_t log_at_ = 0;  // the next call's claims, when replaying
  RuleAnswers::Reader* known_ = nullptr;
  engine::FreeTextScratch scratch_;
  std::string written_;  // a replacement as a JSON string
  std::string buffer_;   // a decoded string value with escapes
};

// Values or keys in text order: where unit i starts, for the chunks' cut.
auto value_starts(const ScannedUnits& units) {
  return [&units](std::size_t i) -> std::uint64_t { return units.value(i).start; };
}
auto key_starts(const ScannedUnits& units) {
  return [&units](std::size_t k) -> std::uint64_t { return units.key_start(k); };
}

class JsonPass {
 public:
  JsonPass(std::string_view text, const config::AnonConfig& config, Driver& driver, ScannedUnits& scan,
           engine::FreeTextMatcher words)
      : config_(config),
        driver_(driver),
        control_(driver.control()),
        table_(driver.table()),
        scan_(scan),
        doc_(text, config, scan) {
    doc_.matcher = std::move(words);
  }

  PassResult run(search::AutomatonLimits limits) {
    limits = pass_search_limits(std::move(limits), control_.driver_thread(), driver_.runner());
    const std::uint64_t total = scan_.value_count();
    control_.set_total(total);
    // The check before the first value comes before anything is reserved or
    // issued, so that a cancel seen there leaves the table as it was.
    if (total != 0 && !control_.report()) return Err{PassError::cancelled()};
    const std::size_t entries_before = table_.entries().size();
    // Every path looked up now, so that the chunks' threads only read the rules.
    doc_.rules.look_at_every_path();
    value_chunks_ = driver_.chunks(scan_.value_count(), value_starts(scan_));

    if (auto reserved = reserve_existing_tokens(); !reserved) return Err{std::move(reserved.error())};
    if (config_.global_values) {
      if (auto collected = collect_global_values(); !collected) return Err{std::move(collected.error())};
      auto global = with_global_values(std::move(doc_.matcher), global_entry_kinds(config_.json_rules), table_, limits);
      if (!global) return Err{std::move(global.error())};
      doc_.matcher = std::move(global).value();
    }
    doc_.free_text = doc_.matcher.holds_anything();

    if (auto replaced = replace_values(); !replaced) return Err{std::move(replaced.error())};
    remove_members();
    if (auto keys = replace_keys(); !keys) return Err{std::move(keys.error())};
    note_unread_values();
    control_.finish();

    parts_.stats.records = total;
    parts_.stats.new_entries = table_.entries().size() - entries_before;
    // Everything is decided: the scan and the search give their memory back
    // before the output takes its own, and so do the pages malloc keeps of
    // what the chunks of values and keys held, so that none of them stays
    // in use beside the output.
    scan_.release();
    doc_.matcher = engine::FreeTextMatcher{};
    memory::return_free_heap_pages();
    return PassOutput{rebuild(), std::move(parts_.stats), std::nullopt, {}, driver_.chunks_redone()};
  }

 private:
  std::string_view text() const { return doc_.text; }

  // Values already shaped like the tokens of a numbering rule are kept out of
  // its numbers: found in chunks, reserved in the order of the text.
  Status<PassError> reserve_existing_tokens() {
    if (doc_.rules.empty()) return ok_unit;
    std::vector<std::vector<std::pair<const config::ModeNumbering*, std::string>>> tokens(value_chunks_.size());
    auto found = driver_.read(value_chunks_, Phase{.counts = false, .points = false},
                              [&](std::size_t c, const Chunk& chunk, Liveness& live, UnitPace&) -> Status<PassError> {
                                std::string buffer;
                                for (std::size_t i = chunk.first; i < chunk.end; ++i) {
                                  const JsonValue item = scan_.value(i);
                                  if (!live.alive(item.start)) return Err{PassError::cancelled()};
                                  const config::Mode* mode = doc_.rules.mode(item);
                                  const auto* numbering =
                                      mode == nullptr ? nullptr : std::get_if<config::ModeNumbering>(mode);
                                  if (numbering == nullptr || item.kind == JsonKind::Null) continue;
                                  const std::string_view token = doc_.token(item.start, item.end);
                                  const std::string_view value =
                                      item.kind == JsonKind::String ? json::json_string_text(token, buffer) : token;
                                  if (engine::has_token_shape(numbering->text, value))
                                    tokens[c].emplace_back(numbering, value);
                                }
                                return ok_unit;
                              });
    if (!found) return found;
    for (const auto& chunk_tokens : tokens)
      for (const auto& [numbering, token] : chunk_tokens)
        engine::reserve_existing_tokens(table_, numbering->text, token);
    return ok_unit;
  }

  // Every rule value gets its table entry before the global-value search is
  // built from the table. The answers are kept per chunk: the values' own
  // phase asks the table no more about them.
  Status<PassError> collect_global_values() {
    if (doc_.rules.empty()) return ok_unit;
    rule_answers_.resize(value_chunks_.size());
    NoParts none;
    return driver_.issue<NoParts>(
        value_chunks_, Phase{.counts = false, .points = false},
        [&](std::size_t c, const Chunk& chunk, ChunkCall& call, NoParts&) -> Status<PassError> {
          WrittenParts unused;
          ValueWriter writer(doc_, call, unused);
          RuleAnswers* answers = call.render ? &rule_answers_[c] : nullptr;
          for (std::size_t i = chunk.first; i < chunk.end; ++i) {
            if (!call.live.alive(scan_.value(i).start)) return Err{PassError::cancelled()};
            writer.enter_rule_value(i, answers);
          }
          return ok_unit;
        },
        none, nullptr);
  }

  Status<PassError> replace_values() {
    // At most one replacement per value in this phase.
    parts_.edits.reserve(doc_.rules.empty() && !doc_.free_text ? 0 : scan_.value_count());
    auto written = driver_.issue<WrittenParts>(
        value_chunks_, Phase{.skips_first = true},
        [&](std::size_t c, const Chunk& chunk, ChunkCall& call, WrittenParts& parts) -> Status<PassError> {
          ValueWriter writer(doc_, call, parts);
          std::optional<RuleAnswers::Reader> known;
          if (!rule_answers_.empty()) writer.answer_from(&known.emplace(rule_answers_[c]));
          for (std::size_t i = chunk.first; i < chunk.end; ++i) {
            if (!call.pace.at(i) || !call.live.alive(scan_.value(i).start)) return Err{PassError::cancelled()};
            if (auto done = writer.write_value(i); !done) return done;
          }
          call.belied = known && !known->in_step();
          return ok_unit;
        },
        parts_, [](WrittenParts& into, WrittenParts& part) { into.append(part); });
    rule_answers_ = {};
    return written;
  }

  // Each run of consecutive deleted members of an object goes with one span,
  // which takes the commas and white space that separate it from its
  // neighbours, so that the object stays valid JSON.
  void remove_members() {
    std::vector<JsonOwner>& deleted = parts_.deleted;
    parts_.edits.next_phase();
    std::sort(deleted.begin(), deleted.end(), [](const JsonOwner& a, const JsonOwner& b) {
      return a.object != b.object ? a.object < b.object : a.member < b.member;
    });
    for (std::size_t first = 0; first < deleted.size();) {
      std::size_t last = first;
      while (last + 1 < deleted.size() && deleted[last + 1].object == deleted[first].object &&
             deleted[last + 1].member == deleted[last].member + 1)
        ++last;
      const auto members = scan_.scan().objects[deleted[first].object];
      const std::uint64_t from = deleted[first].member;
      const std::uint64_t to = deleted[last].member;
      TextSpan removed;
      if (to + 1 < members.size())
        removed = {members[from].key_start, members[to + 1].key_start};
      else if (from > 0)
        removed = {members[from - 1].value_end, members[to].value_end};
      else
        removed = {members[0].key_start, members[to].value_end};
      if (parts_.edits.insert_span(removed.start, removed.end, {})) removed_.push_back(removed);
      first = last + 1;
    }
    std::sort(removed_.begin(), removed_.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
  }

  // The first removed span that does not end before `at`.
  std::size_t first_removed_from(std::uint64_t at) const {
    return static_cast<std::size_t>(
        std::partition_point(removed_.begin(), removed_.end(), [&](const TextSpan& s) { return s.end <= at; }) -
        removed_.begin());
  }

  // Keys get the free-text pass too, but not those of removed members. The
  // loop over the values is over, so a cancel is no longer heard: the pass
  // ends now that everything has been decided.
  //
  // Of the spans in the map, only removed members can hold a key (a value
  // span is a scalar token, a key span is another key), so the keys are
  // checked against the removed spans alone, walking both in text order
  // rather than searching the whole map once per key.
  Status<PassError> replace_keys() {
    if (!doc_.free_text) return ok_unit;
    parts_.edits.next_phase();
    return driver_.issue<WrittenParts>(
        driver_.chunks(scan_.key_count(), key_starts(scan_)),
        Phase{.base = control_.total(), .counts = false, .points = false, .heeds_cancel = false},
        [&](std::size_t, const Chunk& chunk, ChunkCall& call, WrittenParts& parts) -> Status<PassError> {
          ValueWriter writer(doc_, call, parts);
          std::size_t next = first_removed_from(scan_.key_start(chunk.first));
          for (std::size_t k = chunk.first; k < chunk.end; ++k) {
            const JsonKeySpan key = scan_.key(k);
            if (!call.live.alive(key.start)) return Err{PassError::cancelled()};
            while (next < removed_.size() && removed_[next].end <= key.start) ++next;
            if (next < removed_.size() && removed_[next].start < key.end) continue;
            if (auto done = writer.write_key(key); !done) return done;
          }
          return ok_unit;
        },
        parts_, [](WrittenParts& into, WrittenParts& part) { into.append(part); });
  }

  // The unread values with their spans moved to the output, each handed to
  // the statistics with the 1-based source line of its start.
  void note_unread_values() {
    std::vector<engine::UnrecognizedCell>& unread = parts_.unread;
    if (unread.empty()) return;
    std::vector<std::uint64_t> lines;
    lines.reserve(unread.size());
    std::uint64_t line = 1;
    std::size_t counted = 0;  // the line feeds before this offset are in `line`
    const std::string_view t = text();
    for (const engine::UnrecognizedCell& cell : unread) {
      const auto start = static_cast<std::size_t>(cell.start);
      line += static_cast<std::uint64_t>(std::count(t.begin() + static_cast<std::ptrdiff_t>(counted),
                                                    t.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
      counted = start;
      lines.push_back(line);
    }
    parts_.edits.shift_cells(unread);
    std::vector<engine::UnrecognizedCell> one;
    for (std::size_t k = 0; k < unread.size(); ++k) {
      one.push_back(std::move(unread[k]));
      engine::note_unrecognized_cells(parts_.stats, lines[k], one);
    }
  }

  // The output in one buffer of its final size.
  std::string rebuild() {
    std::string output;
    memory::reserve_prefaulted(output, parts_.edits.rebuilt_size(text().size()));
    parts_.edits.rebuild(text(), output);
    return output;
  }

  const config::AnonConfig& config_;
  Driver& driver_;
  RunControl& control_;
  MappingTable& table_;
  ScannedUnits& scan_;  // its own scan given back before the output is built
  JsonDocument doc_;
  WrittenParts parts_;
  std::vector<TextSpan> removed_;  // the spans of removed members, in text order
  std::vector<Chunk> value_chunks_;
  std::vector<RuleAnswers> rule_answers_;  // per chunk of values, when the global values were collected
};

// Room for the scan's lists of a large document, so that they do not grow by
// copying themselves several times over: every scalar follows a "[", a ","
// or a ":", every key (and member) a ":", and every object opens with a "{",
// so counting those bytes (strings included) bounds the lists. Room reserved
// and never written costs nothing, and what is written is backed in large
// pages; when the room cannot be had, the lists grow as they need.
void reserve_for_scan(std::string_view text, json::JsonValueParts parts, JsonValueScan& scan) {
  const json::SeparatorCounts n = json::count_separators(text);
  try {
    memory::reserve_large_pages(scan.values, n.openers);
    if (parts.keys) memory::reserve_large_pages(scan.keys, n.colons);
    if (parts.owners) {
      memory::reserve_large_pages(scan.owners, n.openers);
      scan.objects.reserve(n.colons, n.braces);
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

// Which parts of the scan the pass reads: the keys get the free-text pass
// whenever something may be searched in them, and members are removed only
// by a rule that deletes.
json::JsonValueParts parts_needed(const config::AnonConfig& config,
                                  const Result<engine::FreeTextMatcher, PassError>& words) {
  json::JsonValueParts parts;
  parts.keys = !words.ok() || words->holds_anything() || config.global_values;
  parts.owners = std::any_of(config.json_rules.begin(), config.json_rules.end(),
                             [](const config::JsonRule& rule) { return is<config::ModeDelete>(rule.mode); });
  return parts;
}

}  // namespace

PassResult run_json_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                         engine::ProgressReporter& reporter, const search::AutomatonLimits& limits,
                         engine::TaskRunner& runner) {
  // The words are read first to know whether the keys are needed; a fault in
  // them is answered after the text's own, as it always was.
  auto words = word_matcher(config, limits);
  const json::JsonValueParts parts = parts_needed(config, words);
  JsonValueScan scan;
  reserve_for_scan(text, parts, scan);
  if (auto scanned = json::scan_json_values(text, parts, scan); !scanned)
    return Err{PassError::bad_json(scanned.error())};
  if (!words) return Err{std::move(words.error())};
  RunControl control(reporter);
  Driver driver(runner, table, control, text);
  ScannedUnits units(text, scan, nullptr);
  return JsonPass(text, config, driver, units, std::move(words).value()).run(limits);
}

PassResult run_indexed_json_pass(std::string_view text, std::shared_ptr<const json::JsonValueIndex> index,
                                 const config::AnonConfig& config, MappingTable& table,
                                 engine::ProgressReporter& reporter, const search::AutomatonLimits& limits,
                                 engine::TaskRunner& runner) {
  auto words = word_matcher(config, limits);
  // Members are removed from the objects' member lists, which the index does not hold.
  if (parts_needed(config, words).owners) return run_json_pass(text, config, table, reporter, limits, runner);
  if (!words) return Err{std::move(words.error())};
  RunControl control(reporter);
  Driver driver(runner, table, control, text);
  JsonValueScan none;
  ScannedUnits units(text, none, std::move(index));
  return JsonPass(text, config, driver, units, std::move(words).value()).run(limits);
}

}  // namespace velisk::pass
