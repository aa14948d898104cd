#pragma once
// What the free-text pass looks for, gathered once per run before the first
// record or value is replaced: the user's word list, the global values (the
// values the run's numbering and random rules replace, found again anywhere
// else) and the enabled detections.
//
// A search that cannot be built fails the run: going on without it would
// leave the user's words or known values in the output.
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/mapping/mapping_table.h"
#include "core/result.h"
#include "core/search/literal_automaton.h"

namespace velisk::engine {

struct WordPair {
  std::string word;         // trimmed of White_Space, composed (NFC)
  std::string replacement;  // as configured
  bool operator==(const WordPair&) const = default;
};

struct WordSearch {
  // Pattern i is the word of pairs[i], case-folded when case is ignored.
  search::LiteralAutomaton automaton;
  std::vector<WordPair> pairs;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A global value: the key that the search looks for and the replacement
// of the first table entry that has it, both held in the search's one block
// of text.
struct GlobalValue {
  std::string_view key;  // collapse_whitespace(original, normalize)
  std::string_view replacement;
};

struct GlobalSearch {
  // Pattern i is the key of values[i]. With normalize on, the text is
  // searched folded and with its white space collapsed as the keys are, so
  // that a value is found however its spaces and case are written.
  search::LiteralAutomaton automaton;
  std::vector<GlobalValue> values;
  std::vector<char> text;  // the bytes the values view; moving it keeps them in place

  // Moved, never copied: a copy's values would view the original's text.
  GlobalSearch() = default;
  GlobalSearch(GlobalSearch&&) = default;
  GlobalSearch& operator=(GlobalSearch&&) = default;
  GlobalSearch(const GlobalSearch&) = delete;
  GlobalSearch& operator=(const GlobalSearch&) = delete;
  ~GlobalSearch() = default;
};

struct FreeTextMatcher {
  std::vector<config::PatternRule> patterns;  // the enabled detections, in configuration order
  std::optional<WordSearch> word_search;      // absent when the list gives no word
  std::optional<GlobalSearch> global_search;  // absent when no global value qualifies
  bool normalize = false;
  bool ignore_case = false;

  // Whether the free-text pass has anything to do.
  bool holds_anything() const { return word_search || global_search || !patterns.empty(); }
};

struct FreeTextError {
  std::string message;
  bool cancelled = false;  // the scratch's liveness said stop: no message
};

// The kinds of table entries whose originals become global values.
using EntryKinds = std::set<std::string, std::less<>>;

// The word search and the detections of the settings; no global values yet.
// `limits` bound the automaton (its defaults set none beyond its own).
Result<FreeTextMatcher, FreeTextError> build_word_matcher(const config::AnonConfig& config,
                                                          const search::AutomatonLimits& limits = {});

// Adds the global search over the entries of the given kinds whose original
// has at least 3 characters once trimmed, the first entry of a key winning.
// The matcher comes back unchanged when no entry qualifies.
Result<FreeTextMatcher, FreeTextError> build_global_matcher(FreeTextMatcher matcher, const TableEntries& entries,
                                                            const EntryKinds& kinds,
                                                            const search::AutomatonLimits& limits = {});

}  // namespace velisk::engine
