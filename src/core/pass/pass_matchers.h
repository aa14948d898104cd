#pragma once
// The free-text searches that both passes build: the word list and the
// detections first, then, with the global values on, the values that the
// pass's rules gave table entries.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config/settings.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/task_runner.h"
#include "core/liveness.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/pass.h"
#include "core/search/literal_automaton.h"

namespace velisk::pass {

// The kind of the table entries that a rule of this mode issues and whose
// originals become global values: numbering and random rules only.
std::optional<std::string> global_entry_kind(const config::Mode& mode);

// The kinds of all of `rules`: the column rules or the field rules.
template <class Rule>
engine::EntryKinds global_entry_kinds(const std::vector<Rule>& rules) {
  engine::EntryKinds kinds;
  for (const Rule& rule : rules)
    if (auto kind = global_entry_kind(rule.mode)) kinds.insert(std::move(*kind));
  return kinds;
}

// `limits` for the searches that a pass builds on its driver thread: heeding
// `live`, their large tables faulted in and their build's steps run on the
// runner's threads.
search::AutomatonLimits pass_search_limits(search::AutomatonLimits limits, Liveness& live, engine::TaskRunner& runner);

// The word search and the detections of the settings.
Result<engine::FreeTextMatcher, PassError> word_matcher(const config::AnonConfig& config,
                                                        const search::AutomatonLimits& limits);

// `words` with the search of the table's entries of `kinds`, as the table holds them now.
Result<engine::FreeTextMatcher, PassError> with_global_values(engine::FreeTextMatcher words,
                                                              const engine::EntryKinds& kinds,
                                                              const MappingTable& table,
                                                              const search::AutomatonLimits& limits);

}  // namespace velisk::pass
