/*
 * Checks that version texts are read strictly as three numbers, that versions compare number by
 * number, and that the build's version text agrees with its three numbers.
 */
#include "core/update/version.h"

#include <gtest/gtest.h>

namespace velisk::update {
namespace {

TEST(Version, ReadsOnlyThreeDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<Version> want;
  };
  // 4294967295 is the largest 32-bit value; one more is refused and does not wrap to 0. Leading
  // zeros, signs, suffixes and trailing blanks are refused too.
  const Case cases[] = {
      {"1.3.0", Version{1, 3, 0}},
      {"0.0.0", Version{0, 0, 0}},
      {"10.20.300", Version{10, 20, 300}},
      {"4294967295.0.1", Version{4294967295u, 0, 1}},
      {"4294967296.0.0", std::nullopt},
      {"1.3", std::nullopt},
      {"1.3.0.1", std::nullopt},
      {"v1.3.0", std::nullopt},
      {"1.3.0-beta", std::nullopt},
      {"1.3.0 ", std::nullopt},
      {"01.3.0", std::nullopt},
      {"+1.3.0", std::nullopt},
      {"1..0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.text;
}

TEST(Version, NewerIsTheTripleStrictlyAbove) {
  struct Case {
    Version offered;
    Version running;
    bool newer;
  };
  // Numbers decide, not text: 1.10.0 is above 1.9.0, though "1.10.0" sorts first as a string. An
  // equal version is not newer.
  const Case cases[] = {
      {{1, 3, 1}, {1, 3, 0}, true},  {{1, 4, 0}, {1, 3, 9}, true},  {{2, 0, 0}, {1, 99, 99}, true},
      {{1, 3, 0}, {1, 3, 0}, false}, {{1, 2, 9}, {1, 3, 0}, false}, {{1, 10, 0}, {1, 9, 0}, true},
      {{0, 9, 9}, {1, 0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.offered > c.running, c.newer) << version_text(c.offered) << " vs " << version_text(c.running);
}

TEST(Version, TheRunningVersionIsTheBuildsTriple) {
  EXPECT_EQ(version_text(running_version()), running_version_text());
}

}  // namespace
}  // namespace velisk::update
