#pragma once
// The free-text pass over one piece of text (a record after its column rules,
// the decoded text of a JSON string): the words of the word list, then the
// global values, then the detections in their configured order, each claiming
// byte spans of the source in the caller's span map. Whatever the caller put
// there first keeps its place; every search reads the source text, so one
// replacement is never searched again.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/engine/free_text_matcher.h"
#include "core/engine/issuer.h"
#include "core/engine/result_stats.h"
#include "core/engine/search_text.h"
#include "core/engine/span_replacements.h"
#include "core/mapping/mapping_table.h"
#include "core/result.h"

namespace velisk::engine {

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
};

// Records the new word and detection replacements through `issuer` and counts
// words_replaced, global_replaced and patterns_replaced. Fails when a
// detection could not run to its end, or when a text of 4 GiB or more needs a
// position map for its folded copy: an identifier would stay in the output.
Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text,
                                        SpanReplacements& map, Issuer& issuer, ResultStats& stats,
                                        FreeTextScratch& scratch);
// The same with the table's own issuer.
Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text,
                                        SpanReplacements& map, MappingTable& table,
                                        ResultStats& stats, FreeTextScratch& scratch);
Status<FreeTextError> replace_free_text(const FreeTextMatcher& matcher, std::string_view text,
                                        SpanReplacements& map, MappingTable& table,
                                        ResultStats& stats);

}  // namespace velisk::engine
