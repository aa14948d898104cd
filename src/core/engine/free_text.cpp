#include "core/engine/free_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/addresses/address_scan.h"
#include "core/engine/issuer.h"
#include "core/memory/thread_owned.h"
#include "core/patterns/detection_patterns.h"
#include "core/pseudonyms/network_pseudonyms.h"
#include "core/text/whole_word.h"

namespace velisk::engine {
namespace {

using Candidate = FreeTextScratch::Candidate;

Err<FreeTextError> cancelled_search() { return Err{FreeTextError{{}, true}}; }

std::string_view default_prefix(config::PatternKind kind) {
  switch (kind) {
    case config::PatternKind::email: return "EMAIL_";
    case config::PatternKind::phoneFr: return "TEL_";
    case config::PatternKind::iban: return "IBAN_";
    case config::PatternKind::nir: return "NIR_";
    case config::PatternKind::mac:
    case config::PatternKind::ip: break;
  }
  return {};
}

// A checked search of a long text goes window by window: each finds the
// matches that end in it, starting early enough for the longest pattern.
void find_all_checked(const search::LiteralAutomaton& automaton, std::string_view text,
                      std::vector<search::LiteralMatch>& out, LiveCheck& check) {
  constexpr std::size_t kWindow = std::size_t{4} << 20;
  const std::size_t longest = automaton.longest_pattern();
  if (!check.checks() || text.size() <= kWindow || longest == 0) return automaton.find_all(text, out);
  for (std::size_t from = 0; from < text.size() && check.at(from); from += kWindow) {
    const std::size_t to = std::min(text.size(), from + kWindow);
    const std::size_t start = from >= longest - 1 ? from - (longest - 1) : 0;
    const std::size_t before = out.size();
    automaton.find_all(text.substr(start, to - start), out);
    std::size_t kept = before;
    for (std::size_t k = before; k < out.size(); ++k) {
      search::LiteralMatch m = out[k];
      m.start += start;
      m.end += start;
      if (m.end > from) out[kept++] = m;  // the window before found the others
    }
    out.resize(kept);
  }
}

// The whole-word matches of one automaton, settled among themselves: by start,
// the longer first at one start, and each kept only when it starts at or
// after the end of the one kept before it. `folded` is the copy searched in
// place of the source, if any; a match that starts or ends inside the folding
// of one character matches no source text.
void select_matches(const search::LiteralAutomaton& automaton, std::string_view source, const SearchText* folded,
                    FreeTextScratch& scratch, LiveCheck& check) {
  const std::string_view searched = folded != nullptr ? folded->text() : source;
  scratch.matches.clear();
  scratch.candidates.clear();
  find_all_checked(automaton, searched, scratch.matches, check);
  if (check.stopped()) return;
  for (const search::LiteralMatch& m : scratch.matches) {
    if (folded != nullptr && !folded->whole_chars(m.start, m.end)) continue;
    const auto [start, end] = folded != nullptr ? folded->to_source(source, m.start, m.end) : std::pair{m.start, m.end};
    if (text::is_whole_word(source, start, end)) scratch.candidates.push_back({m.start, m.end, start, end, m.pattern});
  }
  // Matches of one span come from equal patterns: their numbers keep the
  // order in which the search reports them.
  std::sort(scratch.candidates.begin(), scratch.candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end > b.end;
    return a.pattern < b.pattern;
  });
  std::size_t kept = 0;
  for (const Candidate& c : scratch.candidates)
    if (kept == 0 || c.start >= scratch.candidates[kept - 1].end) scratch.candidates[kept++] = c;
  scratch.candidates.resize(kept);
}

void replace_words(const FreeTextMatcher& matcher, std::string_view text, const SearchText* folded,
                   SpanReplacements& map, Issuer& issuer, ResultStats& stats, FreeTextScratch& scratch,
                   LiveCheck& check) {
  const WordSearch& words = *matcher.word_search;
  select_matches(words.automaton, text, folded, scratch, check);
  for (const Candidate& c : scratch.candidates) {
    if (!check.at(c.source_start)) return;
    const WordPair& pair = words.pairs[c.pattern];
    if (!map.insert_span(c.source_start, c.source_end, pair.replacement)) continue;
    issuer.word(pair);
    ++stats.words_replaced;
    if (scratch.log != nullptr)
      scratch.log->claims.push_back({FreeTextLog::Kind::Word, true, 0, c.source_start, c.source_end, &pair});
  }
}

void replace_global_values(const FreeTextMatcher& matcher, std::string_view text, const SearchText* folded,
                           SpanReplacements& map, ResultStats& stats, FreeTextScratch& scratch, LiveCheck& check) {
  const GlobalSearch& global = *matcher.global_search;
  select_matches(global.automaton, text, folded, scratch, check);
  // The searched span of a whole-character match is its pattern, the key of
  // its value: the copy is folded and collapsed as the keys are.
  for (const Candidate& c : scratch.candidates) {
    if (!check.at(c.source_start)) return;
    const std::string_view& replacement = global.values[c.pattern].replacement;
    if (!map.insert_span(c.source_start, c.source_end, replacement)) continue;
    ++stats.global_replaced;
    if (scratch.log != nullptr)
      scratch.log->claims.push_back({FreeTextLog::Kind::Global, true, 0, c.source_start, c.source_end, &replacement});
  }
}

// Whether the generators keep the address found: its pseudonym is itself,
// however the text spells it.
bool is_kept_address(const FoundAddress& a) {
  return a.is_hardware() ? keeps_hardware_address(a.hardware.bytes()) : keeps_ip_address(a.ip);
}

// `written` is the caller's: the map keeps a copy.
void replace_addresses(const std::vector<AddressSpan>& spans, std::string_view text, SpanReplacements& map,
                       Issuer& issuer, ResultStats& stats, FreeTextLog* log, LiveCheck& check, std::string& written) {
  for (const AddressSpan& span : spans) {
    if (!check.at(span.start)) return;
    // A claimed stretch costs no derivation and leaves nothing in the table.
    if (!map.span_is_free(span.start, span.end)) continue;
    const std::string_view original = text.substr(span.start, span.end - span.start);
    written.clear();
    issuer.address(written, span, original);
    // An address the generators keep is not written, nor spelled anew: its
    // text stays as it stood.
    const bool inserted =
        written != original && !is_kept_address(span.address) && map.insert_span(span.start, span.end, written);
    if (inserted) ++stats.patterns_replaced;
    if (log != nullptr) {
      log->claims.push_back({FreeTextLog::Kind::Address, inserted, static_cast<std::uint32_t>(log->spans.size()),
                             span.start, span.end, nullptr});
      log->spans.push_back(span);
    }
  }
}

void replace_numbered_detections(const config::PatternRule& rule, std::string_view text,
                                 std::span<const PatternMatch> found, SpanReplacements& map, Issuer& issuer,
                                 ResultStats& stats, FreeTextLog* log, LiveCheck& check) {
  const std::string_view prefix = rule.text.empty() ? default_prefix(rule.kind) : std::string_view(rule.text);
  for (const PatternMatch& m : found) {
    if (!check.at(m.start)) return;
    if (!map.span_is_free(m.start, m.end)) continue;  // no number is issued for it
    map.insert_span(m.start, m.end, issuer.numbered(prefix, rule.start, m.key, text.substr(m.start, m.end - m.start)));
    ++stats.patterns_replaced;
    if (log != nullptr) log->claims.push_back({FreeTextLog::Kind::Numbered, true, 0, m.start, m.end, nullptr});
  }
}

bool is_address_kind(config::PatternKind kind) {
  return kind == config::PatternKind::mac || kind == config::PatternKind::ip;
}

// Whether a text may hold a detection, or is not ASCII: every e-mail address
// holds a '@', every phone number, IBAN and NIR an ASCII digit, every
// hardware or IP address a ':', '-' or '.'. Most cells of a table (names,
// words) hold none and are valid UTF-8 as ASCII: nothing needs to look at them.
bool may_hold_detection(std::string_view text) {
  static constexpr auto kNeeded = [] {
    std::array<bool, 256> t{};
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    for (unsigned char c : {'@', ':', '-', '.'}) t[c] = true;
    for (unsigned c = 0x80; c < 256; ++c) t[c] = true;
    return t;
  }();
  return std::any_of(text.begin(), text.end(), [](char c) { return kNeeded[static_cast<unsigned char>(c)]; });
}

bool is_checked_kind(config::PatternKind kind) {
  return kind == config::PatternKind::iban || kind == config::PatternKind::nir;
}

// Drops the matches at the indexes `drop` holds (ascending) from `spans`.
void drop_spans(std::vector<AddressSpan>& spans, std::span<const std::size_t> drop) {
  std::size_t kept = 0, next = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (next < drop.size() && drop[next] == i) {
      ++next;
      continue;
    }
    spans[kept++] = spans[i];
  }
  spans.resize(kept);
}

// Two detections may find one identifier, or pieces of it: a phone number
// inside an IBAN, a MAC written with dashes whose first five groups read as a
// phone number. Claimed in configuration order, the first would cut the
// other and leave the rest of it in clear; settled here, an identifier is
// replaced whole by one of them: the match that starts first, at one start
// the longer, at one span a checked kind (IBAN, NIR) before the others, then
// the configured order. Matches that overlap nothing stay as they are.
void settle_overlaps(const FreeTextMatcher& matcher, DetectionFinds& finds) {
  auto& all = finds.settling;
  all.clear();
  const auto rules = static_cast<std::uint32_t>(finds.found);
  const auto hardware_list = static_cast<std::uint32_t>(finds.numbered.size());
  bool hardware_added = false, ips_added = false;
  const auto rank_of = [rules](std::uint32_t rule, config::PatternKind kind) {
    return is_checked_kind(kind) ? rule : rules + rule;
  };
  for (std::uint32_t r = 0; r < rules; ++r) {
    const config::PatternKind kind = matcher.patterns[r].kind;
    const std::uint32_t rank = rank_of(r, kind);
    if (kind == config::PatternKind::mac || kind == config::PatternKind::ip) {
      const bool hardware = kind == config::PatternKind::mac;
      bool& added = hardware ? hardware_added : ips_added;
      if (added) continue;  // a second rule of the kind claims nothing the first did not
      added = true;
      const std::vector<AddressSpan>& spans = hardware ? finds.hardware : finds.ips;
      const std::uint32_t list = hardware ? hardware_list : hardware_list + 1;
      for (std::size_t i = 0; i < spans.size(); ++i)
        all.push_back({spans[i].start, spans[i].end, list, static_cast<std::uint32_t>(i), rank});
      continue;
    }
    const auto matches = finds.numbered[r].matches();
    for (std::size_t i = 0; i < matches.size(); ++i)
      all.push_back({matches[i].start, matches[i].end, r, static_cast<std::uint32_t>(i), rank});
  }
  if (all.size() < 2) return;
  using Found = DetectionFinds::Found;
  std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end > b.end;
    return a.rank < b.rank;
  });
  finds.dropped.clear();
  std::size_t claimed_end = 0;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (k > 0 && all[k].start < claimed_end) {
      finds.dropped.push_back(all[k]);
      continue;
    }
    claimed_end = all[k].end;
  }
  if (finds.dropped.empty()) return;
  std::sort(finds.dropped.begin(), finds.dropped.end(),
            [](const Found& a, const Found& b) { return a.list != b.list ? a.list < b.list : a.item < b.item; });
  for (std::size_t k = 0; k < finds.dropped.size();) {
    const std::uint32_t list = finds.dropped[k].list;
    finds.drop_items.clear();
    for (; k < finds.dropped.size() && finds.dropped[k].list == list; ++k)
      finds.drop_items.push_back(finds.dropped[k].item);
    if (list < hardware_list)
      finds.numbered[list].drop_at(finds.drop_items);
    else
      drop_spans(list == hardware_list ? finds.hardware : finds.ips, finds.drop_items);
  }
}

}  // namespace

// What each detection finds depends on the text alone, so the addresses of
// both kinds come from one scan and the text is checked once, when the first
// detection that needs it comes.
void find_detections(const FreeTextMatcher& matcher, std::string_view text, DetectionFinds& finds, LiveCheck* check) {
  const std::size_t rules = matcher.patterns.size();
  if (finds.numbered.size() < rules) finds.numbered.resize(rules);
  finds.found = 0;
  finds.error.reset();
  if (!may_hold_detection(text)) {
    for (std::size_t i = 0; i < rules; ++i) finds.numbered[i].clear();
    finds.hardware.clear();
    finds.ips.clear();
    finds.found = rules;
    return;
  }
  bool scanned = false;
  std::optional<DetectionText> checked;
  for (; finds.found < rules; ++finds.found) {
    const config::PatternRule& rule = matcher.patterns[finds.found];
    if (is_address_kind(rule.kind)) {
      if (scanned) continue;
      bool hardware = false, ip = false;
      for (const config::PatternRule& r : matcher.patterns) {
        hardware = hardware || r.kind == config::PatternKind::mac;
        ip = ip || r.kind == config::PatternKind::ip;
      }
      scan_addresses_apart(text, hardware ? &finds.hardware : nullptr, ip ? &finds.ips : nullptr, finds.address_scan,
                           check);
      scanned = true;
      if (check != nullptr && check->stopped()) return;
      continue;
    }
    if (!checked) {
      if (auto ok = check_detection_text(text); !ok) {
        finds.error = FreeTextError{std::move(ok.error().message)};
        return;
      }
      checked.emplace(text);
    }
    if (auto found = find_valid_text_matches(rule.kind, *checked, finds.numbered[finds.found], check); !found) {
      finds.error = FreeTextError{std::move(found.error().message)};
      return;
    }
    if (check != nullptr && check->stopped()) return;
  }
  settle_overlaps(matcher, finds);
}

Status<FreeTextError> apply_detections(const FreeTextMatcher& matcher, std::string_view text,
                                       const DetectionFinds& finds, SpanReplacements& map, Issuer& issuer,
                                       ResultStats& stats, FreeTextLog* log, LiveCheck* check, std::string* written) {
  LiveCheck unchecked;
  LiveCheck& live = check != nullptr ? *check : unchecked;
  std::string own;
  std::string& address_text = written != nullptr ? *written : own;
  if (live.stopped()) return cancelled_search();
  for (std::size_t i = 0; i < finds.found; ++i) {
    const config::PatternRule& rule = matcher.patterns[i];
    if (rule.kind == config::PatternKind::mac)
      replace_addresses(finds.hardware, text, map, issuer, stats, log, live, address_text);
    else if (rule.kind == config::PatternKind::ip)
      replace_addresses(finds.ips, text, map, issuer, stats, log, live, address_text);
    else
      replace_numbered_detections(rule, text, finds.numbered[i].matches(), map, issuer, stats, log, live);
    if (live.stopped()) return cancelled_search();
  }
  if (finds.error) return Err{*finds.error};
  return ok_unit;
}

Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text, SpanReplacements& map,
                                        Issuer& issuer, ResultStats& stats, FreeTextScratch& scratch) {
  if (text.empty()) return ok_unit;
  constexpr const char* kTooLong = "texte trop long pour la recherche de mots";
  const bool fold_words = matcher.word_search && matcher.ignore_case;
  const bool fold_globals = matcher.global_search && matcher.normalize;
  const SearchText* word_text = nullptr;
  const SearchText* global_text = nullptr;
  if (fold_globals) {
    if (!scratch.collapsed.assign_folded(text, true)) return Err{FreeTextError{kTooLong}};
    global_text = &scratch.collapsed;
  }
  if (fold_words) {
    // Words keep their white space; the collapsed copy serves them when it
    // collapsed nothing, as in most texts.
    if (global_text != nullptr && !scratch.collapsed.spaces_changed()) {
      word_text = global_text;
    } else {
      if (!scratch.search.assign_folded(text)) return Err{FreeTextError{kTooLong}};
      word_text = &scratch.search;
    }
  }
  // Each search is checked from the start of the text again.
  const auto check = [&scratch] { return LiveCheck(scratch.live, scratch.live_base); };
  if (matcher.word_search) {
    LiveCheck live = check();
    replace_words(matcher, text, word_text, map, issuer, stats, scratch, live);
    if (live.stopped()) return cancelled_search();
  }
  if (matcher.global_search) {
    LiveCheck live = check();
    replace_global_values(matcher, text, global_text, map, stats, scratch, live);
    if (live.stopped()) return cancelled_search();
  }
  if (!matcher.patterns.empty()) {
    LiveCheck finding = check();
    find_detections(matcher, text, scratch.detections, &finding);
    if (finding.stopped()) return cancelled_search();
    LiveCheck issuing = check();
    if (auto applied = apply_detections(matcher, text, scratch.detections, map, issuer, stats, scratch.log, &issuing,
                                        &scratch.address_text);
        !applied)
      return applied;
  }
  if (scratch.log != nullptr) scratch.log->call_ends.push_back(scratch.log->claims.size());
  return ok_unit;
}

bool replay_free_text(const FreeTextLog& log, std::size_t& at, std::string_view text, SpanReplacements& map,
                      Issuer& issuer, ResultStats& stats, LiveCheck* check) {
  if (text.empty()) return true;
  using Kind = FreeTextLog::Kind;
  const std::size_t call = at++;
  if (call >= log.call_ends.size()) return true;
  // An address's written form, from one call to the next on this thread.
  static memory::ThreadOwned<std::string> owned;
  std::string& written = owned.get();
  for (std::size_t k = call == 0 ? 0 : log.call_ends[call - 1]; k < log.call_ends[call]; ++k) {
    const FreeTextLog::Claim& c = log.claims[k];
    if (check != nullptr && !check->at(c.start)) return false;
    switch (c.kind) {
      case Kind::Word: {
        const auto& pair = *static_cast<const WordPair*>(c.what);
        map.insert_span(c.start, c.end, pair.replacement);
        issuer.word(pair);
        ++stats.words_replaced;
        break;
      }
      case Kind::Global:
        map.insert_span(c.start, c.end, *static_cast<const std::string_view*>(c.what));
        ++stats.global_replaced;
        break;
      case Kind::Address:
        written.clear();
        issuer.address(written, log.spans[c.span], text.substr(c.start, c.end - c.start));
        if (c.inserted) {
          map.insert_span(c.start, c.end, written);
          ++stats.patterns_replaced;
        }
        break;
      case Kind::Numbered:
        map.insert_span(c.start, c.end, issuer.numbered({}, 0, {}, text.substr(c.start, c.end - c.start)));
        ++stats.patterns_replaced;
        break;
    }
  }
  return true;
}

Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text, SpanReplacements& map,
                                        MappingTable& table, ResultStats& stats, FreeTextScratch& scratch) {
  TableIssuer issuer(table);
  return replace_free_text(matcher, text, map, issuer, stats, scratch);
}

Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text, SpanReplacements& map,
                                        MappingTable& table, ResultStats& stats) {
  FreeTextScratch scratch;
  TableIssuer issuer(table);
  return replace_free_text(matcher, text, map, issuer, stats, scratch);
}

}  // namespace velisk::engine
