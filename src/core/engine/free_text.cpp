#include "core/engine/free_text.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/addresses/address_scan.h"
#include "core/engine/issuer.h"
#include "core/patterns/detection_patterns.h"
#include "core/text/whole_word.h"

namespace velisk::engine {
namespace {

using Candidate = FreeTextScratch::Candidate;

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

// The whole-word matches of one automaton, settled among themselves: by start,
// the longer first at one start, and each kept only when it starts at or
// after the end of the one kept before it. `folded` is the copy searched in
// place of the source, if any; a match that starts or ends inside the folding
// of one character matches no source text.
void select_matches(const search::LiteralAutomaton& automaton, std::string_view source, const SearchText* folded,
                    FreeTextScratch& scratch) {
  const std::string_view searched = folded != nullptr ? folded->text() : source;
  scratch.matches.clear();
  scratch.candidates.clear();
  automaton.find_all(searched, scratch.matches);
  for (const search::LiteralMatch& m : scratch.matches) {
    if (folded != nullptr && !folded->whole_chars(m.start, m.end)) continue;
    const auto [start, end] =
        folded != nullptr ? folded->to_source(source, m.start, m.end) : std::pair{m.start, m.end};
    if (text::is_whole_word(source, start, end))
      scratch.candidates.push_back({m.start, m.end, start, end, m.pattern});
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
                   SpanReplacements& map, Issuer& issuer, ResultStats& stats, FreeTextScratch& scratch) {
  const WordSearch& words = *matcher.word_search;
  select_matches(words.automaton, text, folded, scratch);
  for (const Candidate& c : scratch.candidates) {
    const WordPair& pair = words.pairs[c.pattern];
    if (!map.insert_span(c.source_start, c.source_end, pair.replacement)) continue;
    issuer.word(pair);
    ++stats.words_replaced;
  }
}

void replace_global_values(const FreeTextMatcher& matcher, std::string_view text, const SearchText* folded,
                           SpanReplacements& map, ResultStats& stats, FreeTextScratch& scratch) {
  const GlobalSearch& global = *matcher.global_search;
  select_matches(global.automaton, text, folded, scratch);
  // The searched span of a whole-character match that neither starts nor
  // ends with white space (no key does) is the key of its source text: the
  // copy is folded and collapsed as the key is.
  const std::string_view searched = folded != nullptr ? folded->text() : text;
  for (const Candidate& c : scratch.candidates) {
    const auto it = global.replacements.find(searched.substr(c.start, c.end - c.start));
    if (it == global.replacements.end()) continue;
    if (map.insert_span(c.source_start, c.source_end, it->second)) ++stats.global_replaced;
  }
}

void replace_addresses(bool hardware, std::string_view text, SpanReplacements& map, Issuer& issuer,
                       ResultStats& stats) {
  for (const AddressSpan& span : scan_addresses(text, hardware, !hardware)) {
    // A claimed stretch costs no derivation and leaves nothing in the table.
    if (!map.span_is_free(span.start, span.end)) continue;
    const std::string_view original = text.substr(span.start, span.end - span.start);
    std::string written;
    issuer.address(written, span, original);
    if (written == original) continue;  // an address the generators keep
    if (map.insert_span(span.start, span.end, std::move(written))) ++stats.patterns_replaced;
  }
}

Status<FreeTextError> replace_numbered_detections(const config::PatternRule& rule, std::string_view text,
                                                  SpanReplacements& map, Issuer& issuer, ResultStats& stats) {
  auto found = find_pattern_matches(rule.kind, text);
  if (!found) return Err{FreeTextError{std::move(found.error().message)}};
  const std::string_view prefix = rule.text.empty() ? default_prefix(rule.kind) : std::string_view(rule.text);
  for (const PatternMatch& m : *found) {
    if (!map.span_is_free(m.start, m.end)) continue;  // no number is issued for it
    std::string token =
        issuer.numbered(prefix, rule.start, m.key, text.substr(m.start, m.end - m.start));
    map.insert_span(m.start, m.end, std::move(token));
    ++stats.patterns_replaced;
  }
  return ok_unit;
}

}  // namespace

Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text,
                                        SpanReplacements& map, Issuer& issuer, ResultStats& stats,
                                        FreeTextScratch& scratch) {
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
  if (matcher.word_search) replace_words(matcher, text, word_text, map, issuer, stats, scratch);
  if (matcher.global_search) replace_global_values(matcher, text, global_text, map, stats, scratch);
  for (const config::PatternRule& rule : matcher.patterns) {
    if (rule.kind == config::PatternKind::mac || rule.kind == config::PatternKind::ip) {
      replace_addresses(rule.kind == config::PatternKind::mac, text, map, issuer, stats);
      continue;
    }
    auto done = replace_numbered_detections(rule, text, map, issuer, stats);
    if (!done) return done;
  }
  return ok_unit;
}

Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text,
                                        SpanReplacements& map, MappingTable& table, ResultStats& stats,
                                        FreeTextScratch& scratch) {
  TableIssuer issuer(table);
  return replace_free_text(matcher, text, map, issuer, stats, scratch);
}

Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text,
                                        SpanReplacements& map, MappingTable& table,
                                        ResultStats& stats) {
  FreeTextScratch scratch;
  TableIssuer issuer(table);
  return replace_free_text(matcher, text, map, issuer, stats, scratch);
}

}  // namespace velisk::engine
