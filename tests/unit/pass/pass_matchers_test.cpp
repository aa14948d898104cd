/*
 * Checks which rule modes lead to global table entries, and of which kind. One table pairs each
 * mode with its kind or with none. The single-mode lookup is checked row by row, while the same
 * rows build a list of column rules and a list of field rules, whose collected kinds must both
 * equal one expected set.
 */
#include "core/pass/pass_matchers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"

namespace velisk::pass {
namespace {

using config::Charset;
using config::Mode;

// Only numbering and random rules make global values; a column rule and a
// field rule of one mode make the same kind.
TEST(PassMatchers, GlobalEntryKindsComeFromNumberingAndRandomRulesAlone) {
  struct Case {
    Mode mode;
    std::optional<std::string> kind;
  };
  const std::vector<Case> cases = {
      {config::ModeNumbering{"P_", 1}, engine::numbering_kind("P_")},
      {config::ModeRandom{Charset::letters}, std::string(engine::random_kind(Charset::letters))},
      {config::ModeFakeMac{}, std::nullopt},
      {config::ModeFakeIp{}, std::nullopt},
      {config::ModeMask{}, std::nullopt},
      {config::ModeFixed{"X"}, std::nullopt},
      {config::ModeClear{}, std::nullopt},
      {config::ModeDelete{}, std::nullopt},
  };
  std::vector<config::ColumnRule> columns;
  std::vector<config::JsonRule> fields;
  engine::EntryKinds expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(global_entry_kind(cases[i].mode), cases[i].kind) << i;
    columns.push_back({i, std::nullopt, cases[i].mode});
    fields.push_back({"/" + std::to_string(i), cases[i].mode});
    // Modes without a kind add nothing, so of the eight rows only the P_ numbering and the random
    // letters reach the expected set.
    if (cases[i].kind) expected.insert(*cases[i].kind);
  }
  EXPECT_EQ(global_entry_kinds(columns), expected);
  EXPECT_EQ(global_entry_kinds(fields), expected);
}

}  // namespace
}  // namespace velisk::pass
