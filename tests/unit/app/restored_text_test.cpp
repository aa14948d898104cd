#include "app/restored_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velisk {
namespace {

// Restorings that end in any order: the one held is the latest started (the
// largest id), and every other id, stale or never given, is not found.
TEST(RestoredText, TheLatestRestoringIsHeldAndNoOtherIdIsFound) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::string>> held;  // in the order they end
    std::uint32_t found;
    std::string text;
  };
  const Case cases[] = {
      {"in_order", {{3, "a"}, {5, "b"}}, 5, "b"},
      {"earlier_one_ends_last", {{5, "b"}, {3, "a"}}, 5, "b"},
      {"one_empty_text", {{2, ""}}, 2, ""},
  };
  for (const auto& c : cases) {
    AppState state(Seed{});
    for (const auto& [id, text] : c.held) ASSERT_TRUE(hold_restored_text(state, id, text)) << c.name;
    auto found = find_restored_text(state, c.found);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(**found, c.text) << c.name;
    for (std::uint32_t other : {0u, 1u, 3u, 4u, 6u, UINT32_MAX}) {
      if (other == c.found) continue;
      auto missing = find_restored_text(state, other);
      ASSERT_FALSE(missing) << c.name << " " << other;
      EXPECT_EQ(missing.error().code(), ErrorCode::notFound) << c.name << " " << other;
    }
  }
}

TEST(RestoredText, NothingIsFoundBeforeTheFirstRestoring) {
  AppState state(Seed{});
  for (std::uint32_t id : {0u, 1u}) {
    auto missing = find_restored_text(state, id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ErrorCode::notFound);
  }
}

// A copy in progress keeps the text it was given while a new restoring replaces it.
TEST(RestoredText, ATextFoundStaysReadableOnceReplaced) {
  AppState state(Seed{});
  ASSERT_TRUE(hold_restored_text(state, 1, "premier"));
  auto first = find_restored_text(state, 1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(hold_restored_text(state, 2, "second"));
  EXPECT_EQ(**first, "premier");
  EXPECT_FALSE(find_restored_text(state, 1));
}

}  // namespace
}  // namespace velisk
