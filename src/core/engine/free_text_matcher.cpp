#include "core/engine/free_text_matcher.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "core/mapping/lookup_keys.h"
#include "core/split/trim.h"
#include "core/text/case_map.h"
#include "core/text/nfc.h"
#include "core/text/utf8.h"

namespace velisk::engine {
namespace {

constexpr const char* kNoMemory = "mémoire insuffisante";

// Originals shorter than this, once trimmed, are too common to be replaced
// wherever they stand.
constexpr std::size_t kMinGlobalChars = 3;

bool has_min_chars(std::string_view text, std::size_t count) {
  for (std::size_t pos = 0; pos < text.size() && count > 0; --count) pos += text::utf8_step(text, pos).length;
  return count == 0;
}

// Entries of one kind share the kind's text, so one comparison per run of
// entries of the same kind is enough.
class KindFilter {
 public:
  explicit KindFilter(const EntryKinds& kinds) : kinds_(kinds) {}
  bool accepts(std::string_view kind) {
    if (kind.data() != last_.data() || kind.size() != last_.size()) {
      last_ = kind;
      accepted_ = kinds_.find(kind) != kinds_.end();
    }
    return accepted_;
  }

 private:
  const EntryKinds& kinds_;
  std::string_view last_;
  bool accepted_ = false;
};

using MatcherResult = Result<FreeTextMatcher, FreeTextError>;

// Runs a build that may run out of memory; that too is an error value.
template <class Build>
MatcherResult guarded(const char* what, Build&& build) {
  try {
    return build();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Err{FreeTextError{std::string(what) + kNoMemory}};
}

Result<search::LiteralAutomaton, FreeTextError> build_search(std::vector<std::string_view> patterns,
                                                             const search::AutomatonLimits& limits, const char* what) {
  auto built = search::LiteralAutomaton::build(patterns, limits);
  if (!built && built.error().cancelled) return Err{FreeTextError{{}, true}};
  if (!built) return Err{FreeTextError{std::string(what) + built.error().message}};
  return std::move(built).value();
}

}  // namespace

Result<FreeTextMatcher, FreeTextError> build_word_matcher(const config::AnonConfig& config,
                                                          const search::AutomatonLimits& limits) {
  constexpr const char* kWhat = "liste de mots impossible à préparer : ";
  return guarded(kWhat, [&]() -> MatcherResult {
    FreeTextMatcher matcher;
    matcher.normalize = config.normalize;
    matcher.ignore_case = config.words_ignore_case;
    for (const config::PatternRule& rule : config.patterns)
      if (rule.enabled) matcher.patterns.push_back(rule);

    std::vector<WordPair> pairs;
    for (const config::WordRule& rule : config.words) {
      const std::string_view word = split::trimmed(rule.word);
      if (word.empty()) continue;
      pairs.push_back({text::nfc_copy(word), rule.replacement});
    }
    if (pairs.empty()) return matcher;

    std::vector<std::string> folded;
    if (matcher.ignore_case) {
      folded.reserve(pairs.size());
      for (const WordPair& p : pairs) folded.push_back(text::fold_case(p.word));
    }
    std::vector<std::string_view> patterns;
    patterns.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
      patterns.push_back(matcher.ignore_case ? std::string_view(folded[i]) : std::string_view(pairs[i].word));
    auto automaton = build_search(std::move(patterns), limits, kWhat);
    if (!automaton) return Err{std::move(automaton.error())};
    matcher.word_search = WordSearch{std::move(automaton).value(), std::move(pairs)};
    return matcher;
  });
}

Result<FreeTextMatcher, FreeTextError> build_global_matcher(FreeTextMatcher matcher, const TableEntries& entries,
                                                            const EntryKinds& kinds,
                                                            const search::AutomatonLimits& limits) {
  constexpr const char* kWhat = "valeurs globales impossibles à préparer : ";
  return guarded(kWhat, [&]() -> MatcherResult {
    GlobalReplacements replacements;
    // The patterns are the keys themselves: the map's nodes keep their place
    // as it grows, so views of its keys stay valid.
    std::vector<std::string_view> keys;
    KindFilter filter(kinds);
    // Room for every entry of the kinds at once: hundreds of thousands of
    // keys rehashed as the map grows cost more than counting them first.
    std::size_t count = 0;
    for (const TableEntryView entry : entries) count += filter.accepts(entry.kind);
    replacements.reserve(count);
    keys.reserve(count);
    for (const TableEntryView entry : entries) {
      if (!filter.accepts(entry.kind)) continue;
      if (!has_min_chars(split::trimmed(entry.original), kMinGlobalChars)) continue;
      auto [it, inserted] =
          replacements.try_emplace(collapse_whitespace(entry.original, matcher.normalize), entry.replacement);
      if (!inserted) continue;  // the first entry of a key wins
      keys.push_back(it->first);
    }
    if (replacements.empty()) return std::move(matcher);
    auto automaton = build_search(std::move(keys), limits, kWhat);
    if (!automaton) return Err{std::move(automaton.error())};
    matcher.global_search = GlobalSearch{std::move(automaton).value(), std::move(replacements)};
    return std::move(matcher);
  });
}

}  // namespace velisk::engine
