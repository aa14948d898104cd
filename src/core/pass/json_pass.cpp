#include "core/pass/json_pass.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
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
#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"
#include "core/engine/span_shift.h"
#include "core/engine/unrecognized_cells.h"
#include "core/json/json_string_free_text.h"
#include "core/json/json_writer.h"
#include "core/json/scan.h"
#include "core/json/value_edits.h"
#include "core/memory/big_buffer.h"
#include "core/pass/pass_matchers.h"
#include "core/text/byte_words.h"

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

// The mode of each scanned path. A path is looked up once, the first time a
// value has it, so that a document of many values and few paths costs one
// hash lookup per path, and paths no value has are never built.
class PathRules {
 public:
  PathRules(const std::vector<config::JsonRule>& rules, const JsonValueScan& scan) : rules_(rules), scan_(scan) {
    for (std::size_t i = 0; i < rules.size(); ++i) by_path_.insert_or_assign(rules[i].path, i);
    if (!by_path_.empty()) by_id_.assign(scan.path_count(), kUnknown);
  }

  bool empty() const { return by_path_.empty(); }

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
  const JsonValueScan& scan_;
  // Path -> the last rule with it.
  std::unordered_map<std::string, std::size_t, engine::TextHash, std::equal_to<>> by_path_;
  std::vector<std::int64_t> by_id_;  // path number -> rule, kNoRule, or kUnknown before the first look
};

class JsonPass {
 public:
  JsonPass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
           engine::ProgressReporter& reporter, JsonValueScan& scan, engine::FreeTextMatcher words)
      : text_(text), config_(config), table_(table), reporter_(reporter), scan_(scan),
        rules_(config.json_rules, scan), matcher_(std::move(words)) {
    scratch_.live = &alive_;
  }

  PassResult run(search::AutomatonLimits limits) {
    limits.live = &alive_;
    const std::uint64_t total = scan_.values.size();
    // The check before the first value comes before anything is reserved or
    // issued, so that a cancel seen there leaves the table as it was.
    if (total != 0 && !engine::report_progress(reporter_, 0, total)) return Err{PassError::cancelled()};
    const std::size_t entries_before = table_.entries().size();

    if (auto reserved = reserve_existing_tokens(); !reserved) return Err{std::move(reserved.error())};
    if (config_.global_values) {
      if (auto collected = collect_global_values(); !collected) return Err{std::move(collected.error())};
      auto global =
          with_global_values(std::move(matcher_), global_entry_kinds(config_.json_rules), table_, limits);
      if (!global) return Err{std::move(global.error())};
      matcher_ = std::move(global).value();
    }
    free_text_ = matcher_.holds_anything();

    if (auto replaced = replace_values(); !replaced) return Err{std::move(replaced.error())};
    remove_members();
    if (auto keys = replace_keys(); !keys) return Err{std::move(keys.error())};
    note_unread_values();
    (void)engine::report_progress(reporter_, total, total);

    stats_.records = total;
    stats_.new_entries = table_.entries().size() - entries_before;
    // Everything is decided: the scan and the search give their memory back
    // before the output takes its own.
    scan_ = JsonValueScan{};
    matcher_ = engine::FreeTextMatcher{};
    return PassOutput{rebuild(), std::move(stats_)};
  }

 private:
  std::string_view token(std::uint64_t start, std::uint64_t end) const {
    return text_.substr(start, end - start);
  }

  // The value of a scalar as its rule sees it; none for null. The view lasts
  // until the next call.
  std::optional<std::string_view> scalar_text(const JsonValue& item) {
    switch (item.kind) {
      case JsonKind::Null: return std::nullopt;
      case JsonKind::String: return json::json_string_text(token(item.start, item.end), buffer_);
      case JsonKind::Number:
      case JsonKind::Boolean: break;
    }
    return token(item.start, item.end);
  }

  // Values already shaped like the tokens of a numbering rule are kept out of
  // its numbers.
  Status<PassError> reserve_existing_tokens() {
    if (rules_.empty()) return ok_unit;
    for (const JsonValue& item : scan_.values) {
      if (!reporter_.check_long_unit(item.start)) return Err{PassError::cancelled()};
      const config::Mode* mode = rules_.mode(item);
      if (mode == nullptr) continue;
      const auto* numbering = std::get_if<config::ModeNumbering>(mode);
      if (numbering == nullptr) continue;
      if (const auto value = scalar_text(item)) engine::reserve_existing_tokens(table_, numbering->text, *value);
    }
    return ok_unit;
  }

  // Every rule value gets its table entry before the global-value search is
  // built from the table.
  Status<PassError> collect_global_values() {
    if (rules_.empty()) return ok_unit;
    for (const JsonValue& item : scan_.values) {
      if (!reporter_.check_long_unit(item.start)) return Err{PassError::cancelled()};
      const config::Mode* mode = rules_.mode(item);
      if (mode == nullptr || !records_in_table(*mode)) continue;
      const auto value = scalar_text(item);
      if (value && !value->empty()) (void)engine::replace_value(*mode, *value, table_, config_.normalize);
    }
    return ok_unit;
  }

  Status<PassError> replace_values() {
    const std::vector<JsonValue>& items = scan_.values;
    const std::uint64_t total = items.size();
    // At most one replacement per value in this phase.
    map_.reserve(rules_.empty() && !free_text_ ? 0 : items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const JsonValue& item = items[i];
      if (i != 0 && engine::is_progress_point(i) && !engine::report_progress(reporter_, i, total))
        return Err{PassError::cancelled()};
      if (!reporter_.check_long_unit(item.start)) return Err{PassError::cancelled()};
      const config::Mode* mode = rules_.mode(item);
      if (mode == nullptr) {
        if (item.kind == JsonKind::String)
          if (auto done = free_text(item.start, item.end); !done) return done;
        continue;
      }
      if (is<config::ModeClear>(*mode)) {
        if (item.kind != JsonKind::Null) put_null(item);
        continue;
      }
      if (is<config::ModeDelete>(*mode)) {
        // Owners are scanned whenever a rule deletes.
        if (const JsonOwner& owner = scan_.owners[i]; owner.object != JsonValueScan::kNoObject) {
          deleted_.push_back(owner);
          ++stats_.columns_deleted;
        } else {
          put_null(item);
        }
        continue;
      }
      const auto value = scalar_text(item);
      if (!value || value->empty()) continue;
      if (auto replacement = engine::replace_value(*mode, *value, table_, config_.normalize)) {
        written_.clear();
        json::write_string(written_, *replacement);
        map_.insert_span(item.start, item.end, written_);
        ++stats_.cells_replaced;
        continue;
      }
      unread_.push_back({engine::CellForm::JsonString, 0, std::string(*value), item.start, item.end,
                         is<config::ModeFakeMac>(*mode)});
      if (item.kind == JsonKind::String)
        if (auto done = free_text(item.start, item.end); !done) return done;
    }
    return ok_unit;
  }

  void put_null(const JsonValue& item) {
    map_.insert_span(item.start, item.end, "null");
    ++stats_.cells_cleared;
  }

  // The free-text pass over the string token at [start, end) of the source.
  Status<PassError> free_text(std::uint64_t start, std::uint64_t end) {
    if (!free_text_) return ok_unit;
    scratch_.live_base = start;
    auto replaced = json::replace_in_json_string(matcher_, token(start, end), table_, stats_, scratch_);
    if (!replaced && replaced.error().cancelled) return Err{PassError::cancelled()};
    if (!replaced) return Err{PassError::other(std::move(replaced.error().message))};
    if (*replaced) map_.insert_span(start, end, **replaced);
    return ok_unit;
  }

  // Each run of consecutive deleted members of an object goes with one span,
  // which takes the commas and white space that separate it from its
  // neighbours, so that the object stays valid JSON.
  void remove_members() {
    map_.next_phase();
    std::sort(deleted_.begin(), deleted_.end(), [](const JsonOwner& a, const JsonOwner& b) {
      return a.object != b.object ? a.object < b.object : a.member < b.member;
    });
    for (std::size_t first = 0; first < deleted_.size();) {
      std::size_t last = first;
      while (last + 1 < deleted_.size() && deleted_[last + 1].object == deleted_[first].object &&
             deleted_[last + 1].member == deleted_[last].member + 1)
        ++last;
      const auto members = scan_.objects[deleted_[first].object];
      const std::uint64_t from = deleted_[first].member;
      const std::uint64_t to = deleted_[last].member;
      TextSpan removed;
      if (to + 1 < members.size())
        removed = {members[from].key_start, members[to + 1].key_start};
      else if (from > 0)
        removed = {members[from - 1].value_end, members[to].value_end};
      else
        removed = {members[0].key_start, members[to].value_end};
      if (map_.insert_span(removed.start, removed.end, {})) removed_.push_back(removed);
      first = last + 1;
    }
    std::sort(removed_.begin(), removed_.end(),
              [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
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
    if (!free_text_) return ok_unit;
    map_.next_phase();
    std::size_t next = 0;  // the first removed span that does not end before the key
    for (const JsonKeySpan& key : scan_.keys) {
      (void)reporter_.check_long_unit(key.start);
      while (next < removed_.size() && removed_[next].end <= key.start) ++next;
      if (next < removed_.size() && removed_[next].start < key.end) continue;
      if (auto done = free_text(key.start, key.end); !done) return done;
    }
    return ok_unit;
  }

  // The unread values with their spans moved to the output, each handed to
  // the statistics with the 1-based source line of its start.
  void note_unread_values() {
    if (unread_.empty()) return;
    std::vector<std::uint64_t> lines;
    lines.reserve(unread_.size());
    std::uint64_t line = 1;
    std::size_t counted = 0;  // the line feeds before this offset are in `line`
    for (const engine::UnrecognizedCell& cell : unread_) {
      const auto start = static_cast<std::size_t>(cell.start);
      line += static_cast<std::uint64_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted),
                                                    text_.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
      counted = start;
      lines.push_back(line);
    }
    map_.shift_cells(unread_);
    std::vector<engine::UnrecognizedCell> one;
    for (std::size_t k = 0; k < unread_.size(); ++k) {
      one.push_back(std::move(unread_[k]));
      engine::note_unrecognized_cells(stats_, lines[k], one);
    }
  }

  // The output in one buffer of its final size.
  std::string rebuild() {
    std::string output;
    memory::reserve_prefaulted(output, map_.rebuilt_size(text_.size()));
    map_.rebuild(text_, output);
    return output;
  }

  std::string_view text_;
  const config::AnonConfig& config_;
  MappingTable& table_;
  engine::ProgressReporter& reporter_;
  JsonValueScan& scan_;  // given back before the output is built
  PathRules rules_;
  engine::FreeTextMatcher matcher_;
  bool free_text_ = false;
  engine::ReporterLiveness alive_{reporter_};  // the checks inside one long string
  engine::FreeTextScratch scratch_;
  json::ValueEdits map_;
  std::string written_;  // a replacement as a JSON string
  std::vector<JsonOwner> deleted_;
  std::vector<TextSpan> removed_;  // the spans of removed members, in text order
  // Values in which a fake-address rule found no address, with their source spans.
  std::vector<engine::UnrecognizedCell> unread_;
  engine::ResultStats stats_;
  std::string buffer_;  // a decoded string value with escapes
};

constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;

// 1 in every byte of `w` equal to `b`, 0 in the others: exact, since no
// byte's sum carries into the next one.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char b) {
  const std::uint64_t x = w ^ (text::kEachByte * b);
  return (~(((x & text::kLow7Bits) + text::kLow7Bits) | x | text::kLow7Bits)) >> 7;
}

// The sum of the eight byte counters of `lanes`.
constexpr std::size_t lane_sum(std::uint64_t lanes) {
  const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
  return static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
}

struct SeparatorCounts {
  std::size_t colons = 0;
  std::size_t openers = 0;  // ":", "," and "["
  std::size_t braces = 0;   // "{"
};

// Eight bytes at a time, each byte lane counting up to 255 before it is added up.
SeparatorCounts count_separators(std::string_view text) {
  SeparatorCounts n;
  const char* p = text.data();
  std::size_t left = text.size();
  while (left >= 8) {
    std::uint64_t colons = 0;
    std::uint64_t openers = 0;
    std::uint64_t braces = 0;
    for (int k = 0; k < 255 && left >= 8; ++k, p += 8, left -= 8) {
      const std::uint64_t w = text::load_word(p);
      const std::uint64_t c = bytes_equal(w, ':');
      colons += c;
      openers += c + bytes_equal(w, ',') + bytes_equal(w, '[');
      braces += bytes_equal(w, '{');
    }
    n.colons += lane_sum(colons);
    n.openers += lane_sum(openers);
    n.braces += lane_sum(braces);
  }
  for (; left > 0; ++p, --left) {
    n.colons += *p == ':';
    n.openers += *p == ':' || *p == ',' || *p == '[';
    n.braces += *p == '{';
  }
  return n;
}

// Room for the scan's lists of a large document, so that they do not grow by
// copying themselves several times over: every scalar follows a "[", a ","
// or a ":", every key (and member) a ":", and every object opens with a "{",
// so counting those bytes (strings included) bounds the lists. Room reserved
// and never written costs nothing, and what is written is backed in large
// pages; when the room cannot be had, the lists grow as they need.
void reserve_for_scan(std::string_view text, json::JsonValueParts parts, JsonValueScan& scan) {
  const SeparatorCounts n = count_separators(text);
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
json::JsonValueParts parts_needed(const config::AnonConfig& config, const Result<engine::FreeTextMatcher, PassError>& words) {
  json::JsonValueParts parts;
  parts.keys = !words.ok() || words->holds_anything() || config.global_values;
  parts.owners = std::any_of(config.json_rules.begin(), config.json_rules.end(),
                             [](const config::JsonRule& rule) { return is<config::ModeDelete>(rule.mode); });
  return parts;
}

}  // namespace

PassResult run_json_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                         engine::ProgressReporter& reporter, const search::AutomatonLimits& limits,
                         engine::TaskRunner&) {
  // The words are read first to know whether the keys are needed; a fault in
  // them is answered after the text's own, as it always was.
  auto words = word_matcher(config, limits);
  const json::JsonValueParts parts = parts_needed(config, words);
  JsonValueScan scan;
  reserve_for_scan(text, parts, scan);
  if (auto scanned = json::scan_json_values(text, parts, scan); !scanned)
    return Err{PassError::bad_json(scanned.error())};
  if (!words) return Err{std::move(words.error())};
  return JsonPass(text, config, table, reporter, scan, std::move(words).value()).run(limits);
}

}  // namespace velisk::pass
