/*
 * Prepares the searches of a pass: limits tied to its liveness and runner go into the word-list
 * matcher, which is then handed on to be extended with the table's global values, and a failed
 * build becomes a PassError.
 */
#include "core/pass/pass_matchers.h"

#include <variant>

#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"

namespace velisk::pass {

// Modes other than numbering and random have no kind here and give nullopt.
std::optional<std::string> global_entry_kind(const config::Mode& mode) {
  if (const auto* numbering = std::get_if<config::ModeNumbering>(&mode)) return engine::numbering_kind(numbering->text);
  if (const auto* random = std::get_if<config::ModeRandom>(&mode))
    return std::string(engine::random_kind(random->charset));
  return std::nullopt;
}

// The result points at `live` and may hold a reference to `runner`, so both must outlive every use
// of it.
search::AutomatonLimits pass_search_limits(search::AutomatonLimits limits, Liveness& live, engine::TaskRunner& runner) {
  limits.live = &live;
  limits.touch = engine::page_toucher(runner);
  // With one thread, the caller's own `threads` and `parallel` stay as they came.
  if (runner.threads() > 1) {
    limits.threads = runner.threads();
    limits.parallel = [&runner](std::size_t count, const std::function<void(std::size_t)>& task) {
      runner.run(count, task, [] {});
    };
  }
  return limits;
}

Result<engine::FreeTextMatcher, PassError> word_matcher(const config::AnonConfig& config,
                                                        const search::AutomatonLimits& limits) {
  auto words = engine::build_word_matcher(config, limits);
  // A cancel also arrives as a failed build, so it is told apart first; otherwise it would be
  // reported as Other.
  if (!words && words.error().cancelled) return Err{PassError::cancelled()};
  if (!words) return Err{PassError::other(std::move(words.error().message))};
  return std::move(words).value();
}

// Consumes `words`: on failure only the error comes back, not the word matcher.
Result<engine::FreeTextMatcher, PassError> with_global_values(engine::FreeTextMatcher words,
                                                              const engine::EntryKinds& kinds,
                                                              const MappingTable& table,
                                                              const search::AutomatonLimits& limits) {
  auto global = engine::build_global_matcher(std::move(words), table.entries(), kinds, limits);
  if (!global && global.error().cancelled) return Err{PassError::cancelled()};
  if (!global) return Err{PassError::other(std::move(global.error().message))};
  return std::move(global).value();
}

}  // namespace velisk::pass
