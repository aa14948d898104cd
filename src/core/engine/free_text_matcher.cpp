#include "core/engine/free_text_matcher.h"

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/mapping/flat_index.h"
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

// The keys taken so far, by their place in the text of the values being
// gathered: the table's probe slots of value numbers, no string of its own.
class KeySet {
 public:
  explicit KeySet(std::size_t count) { slots_.reserve(count); }
  // Takes the key text[at, end) as the next value's, unless a value has it:
  // `ends` holds the ends of each value's key and replacement.
  bool insert(const std::vector<char>& text, const std::vector<std::size_t>& ends, std::size_t at) {
    const std::string_view all(text.data(), text.size());
    const std::string_view key = all.substr(at);
    const auto h = static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
    const std::uint32_t hash = h != 0 ? h : 1;
    slots_.make_room();
    const auto place = slots_.find(hash, [&](const Slot& slot) {
      const std::size_t k = 2 * std::size_t{slot.value};
      const std::size_t start = k == 0 ? 0 : ends[k - 1];
      return all.substr(start, ends[k] - start) == key;
    });
    if (place.found) return false;
    slots_.fill(place.index, {hash, static_cast<std::uint32_t>(ends.size() / 2)});
    return true;
  }

 private:
  struct Slot {
    std::uint32_t hash;   // 0 for none
    std::uint32_t value;  // its number among the values gathered
  };
  mapping::OpenSlots<Slot> slots_;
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
    KindFilter filter(kinds);
    // Room for every entry of the kinds at once: hundreds of thousands of
    // values grown into cost more than counting them first.
    std::size_t count = 0, bytes = 0;
    for (const TableEntryView entry : entries)
      if (filter.accepts(entry.kind)) {
        ++count;
        bytes += entry.original.size() + entry.replacement.size();
      }
    GlobalSearch global;
    global.text.reserve(bytes);
    std::vector<std::size_t> ends;  // where each value's key, then its replacement, ends in the text
    ends.reserve(2 * count);
    KeySet seen(count);
    for (const TableEntryView entry : entries) {
      if (!filter.accepts(entry.kind)) continue;
      if (!has_min_chars(split::trimmed(entry.original), kMinGlobalChars)) continue;
      const std::size_t at = global.text.size();
      if (matcher.normalize) {
        const std::string key = collapse_whitespace(entry.original, true);
        global.text.insert(global.text.end(), key.begin(), key.end());
      } else {
        global.text.insert(global.text.end(), entry.original.begin(), entry.original.end());
      }
      if (!seen.insert(global.text, ends, at)) {  // the first entry of a key wins
        global.text.resize(at);
        continue;
      }
      ends.push_back(global.text.size());
      global.text.insert(global.text.end(), entry.replacement.begin(), entry.replacement.end());
      ends.push_back(global.text.size());
    }
    if (ends.empty()) return std::move(matcher);
    seen = KeySet(0);
    global.values.reserve(ends.size() / 2);
    std::vector<std::string_view> keys;
    keys.reserve(ends.size() / 2);
    const std::string_view text(global.text.data(), global.text.size());
    for (std::size_t k = 0, at = 0; k < ends.size(); k += 2) {
      const std::string_view key = text.substr(at, ends[k] - at);
      global.values.push_back({key, text.substr(ends[k], ends[k + 1] - ends[k])});
      keys.push_back(key);
      at = ends[k + 1];
    }
    ends = {};
    auto automaton = build_search(std::move(keys), limits, kWhat);
    if (!automaton) return Err{std::move(automaton.error())};
    global.automaton = std::move(automaton).value();
    matcher.global_search = std::move(global);
    return std::move(matcher);
  });
}

}  // namespace velisk::engine
