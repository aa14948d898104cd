#pragma once
// The free-text pass over one piece of text (a record after its column rules,
// the decoded text of a JSON string): the words of the word list, then the
// global values, then the detections in their configured order, each claiming
// byte spans of the source in the caller's span map. Whatever the caller put
// there first keeps its place; every search reads the source text, so one
// replacement is never searched again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addresses/address_scan.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/issuer.h"
#include "core/engine/result_stats.h"
#include "core/engine/search_text.h"
#include "core/engine/span_replacements.h"
#include "core/liveness.h"
#include "core/mapping/mapping_table.h"
#include "core/patterns/detection_patterns.h"
#include "core/result.h"

namespace velisk::engine {

// The matches of the detections in one text. They depend on the text alone,
// never on the table or the spans claimed before: they can be found for many
// texts at once, and issued later in the texts' order.
struct DetectionFinds {
  // The matches of the numbered detection at each index of the matcher's
  // detections (none at the index of mac or ip).
  std::vector<PatternMatchList> numbered;
  std::vector<AddressSpan> hardware;  // for mac
  std::vector<AddressSpan> ips;       // for ip
  // The detections, in configuration order, whose matches are known: all of
  // them unless one could not run, the one at this index, for `error`.
  std::size_t found = 0;
  std::optional<FreeTextError> error;
  AddressScanScratch address_scan;
  // Room for settling the matches of different detections that overlap.
  struct Found {
    std::size_t start;
    std::size_t end;
    std::uint32_t list;  // an index of `numbered`, or numbered.size() for hardware, + 1 for ips
    std::uint32_t item;
    std::uint32_t rank;  // checked kinds first, then configuration order
  };
  std::vector<Found> settling;
  std::vector<Found> dropped;
  std::vector<std::size_t> drop_items;
};

// What replace_free_text claimed, call after call: enough to claim the same
// spans again, with the same calls to an issuer, without searching.
struct FreeTextLog {
  enum class Kind : std::uint8_t { Word, Global, Address, Numbered };
  struct Claim {
    Kind kind = Kind::Word;
    bool inserted = false;   // Address: the pseudonym was written (it was not the address itself)
    std::uint32_t span = 0;  // Address: index in `spans`
    std::size_t start = 0;
    std::size_t end = 0;
    const void* what = nullptr;  // Word: the pair; Global: the replacement's std::string_view
  };
  std::vector<Claim> claims;  // the claims of every call, in order
  // Where the claims of each call end in `claims`: most calls (a cell with
  // nothing in it) claim nothing, and cost this one word.
  std::vector<std::size_t> call_ends;
  std::vector<AddressSpan> spans;
  void clear() {
    claims.clear();
    call_ends.clear();
    spans.clear();
  }
};

// Buffers a caller keeps from one call to the next, so that a pass over many
// records does not allocate for each.
struct FreeTextScratch {
  struct Candidate {
    std::size_t start;  // offsets in the text that was searched
    std::size_t end;
    std::size_t source_start;
    std::size_t source_end;
    std::uint32_t pattern;
  };
  SearchText search;     // folded, for the words
  SearchText collapsed;  // folded with white space collapsed, for the global values
  std::vector<search::LiteralMatch> matches;
  std::vector<Candidate> candidates;
  DetectionFinds detections;
  std::string address_text;    // an address's written form, from one address to the next
  FreeTextLog* log = nullptr;  // when set, each call that succeeds appends its claims there
  // When set, a long text is searched with this check, and a call that it
  // stops fails as cancelled; `live_base` is where the text starts in the
  // run's input.
  Liveness* live = nullptr;
  std::uint64_t live_base = 0;
};

// The detections' part of replace_free_text in two steps: finding, which
// reads the text alone (`finds` keeps its room from one call to the next),
// and issuing, which claims spans and asks `issuer` for new numbers and
// addresses in configuration order. Issuing stops where finding stopped, and
// then fails with its error, as replace_free_text does. With a check, finding
// stops where the check says so (the caller reads check->stopped()), and
// issuing fails as cancelled.
void find_detections(const FreeTextMatcher& matcher, std::string_view text, DetectionFinds& finds,
                     LiveCheck* check = nullptr);
// `written`, when given, holds each address's written form in turn.
Status<FreeTextError> apply_detections(const FreeTextMatcher& matcher, std::string_view text,
                                       const DetectionFinds& finds, SpanReplacements& map, Issuer& issuer,
                                       ResultStats& stats, FreeTextLog* log = nullptr, LiveCheck* check = nullptr,
                                       std::string* written = nullptr);

// Records the new word and detection replacements through `issuer` and counts
// words_replaced, global_replaced and patterns_replaced. Fails when a
// detection could not run to its end, or when a text of 4 GiB or more needs a
// position map for its folded copy: an identifier would stay in the output.
Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text, SpanReplacements& map,
                                        Issuer& issuer, ResultStats& stats, FreeTextScratch& scratch);
// What one call of replace_free_text over `text` did, as `log` holds it for
// call number `at` (moved past it): the same claims, statistics and issuer calls. False
// when `check` stopped it part-way.
bool replay_free_text(const FreeTextLog& log, std::size_t& at, std::string_view text, SpanReplacements& map,
                      Issuer& issuer, ResultStats& stats, LiveCheck* check = nullptr);
// The same with the table's own issuer.
Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text, SpanReplacements& map,
                                        MappingTable& table, ResultStats& stats, FreeTextScratch& scratch);
Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text, SpanReplacements& map,
                                        MappingTable& table, ResultStats& stats);

}  // namespace velisk::engine
