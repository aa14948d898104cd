#include "core/reid/prefix_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace velisk::reid {
namespace {

const std::string kSep =
    "[\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
    "_\\-.:#\xC2\xB0/]{0,3}";

TEST(PrefixPattern, BuildsTheLooseAndStrictForms) {
  EXPECT_EQ(loose_prefix_pattern("client_"), "client" + kSep + "([0-9]+)");
  EXPECT_EQ(loose_prefix_pattern("e-mail"), "e" + kSep + "mail" + kSep + "([0-9]+)");
  EXPECT_EQ(loose_prefix_pattern("n° dossier "), "n" + kSep + "dossier" + kSep + "([0-9]+)");
  EXPECT_EQ(strict_prefix_pattern("IP_"), "IP\\_([0-9]+)");
  EXPECT_EQ(strict_prefix_pattern("a.b(c)*é"), "a\\.b\\(c\\)\\*é([0-9]+)");
  EXPECT_EQ(count_letters_and_digits("n° 1é"), 3u);
}

TEST(PrefixPattern, FindsTheDigitsAfterThePrefix) {
  const auto loose = PrefixPattern::compile(loose_prefix_pattern("ab1_"));
  ASSERT_TRUE(loose);
  // The prefix's own digit is not one of the token's.
  const auto m = loose->find("x ab123 y", 0);
  ASSERT_TRUE(m);
  EXPECT_EQ((std::tuple{m->start, m->end, m->digits_start}), (std::tuple{2u, 7u, 5u}));
  EXPECT_FALSE(loose->find("x ab1_ y", 0));
  EXPECT_FALSE(PrefixPattern::compile("(unclosed"));
}

// The restore's cut reads a window around each cut as wide as a loose match
// can reach: a search that took more separators, or longer ones, than the
// bound counts would find tokens across a cut that the window misses.
TEST(PrefixPattern, ALooseMatchStaysWithinTheBoundTheCutReads) {
  const std::string prefix = "a_b";
  const auto loose = PrefixPattern::compile(loose_prefix_pattern(prefix));
  ASSERT_TRUE(loose);
  const auto runs_of = [&](const std::string& separator, std::size_t count) {
    std::string run;
    for (std::size_t k = 0; k < count; ++k) run += separator;
    return "a" + run + "b" + run + "7";
  };
  // Separators of one to three bytes, the widest last.
  for (const std::string separator : {" ", "\t", "_", "\xC2\xB0", "\xC2\xA0", "\xE2\x80\xAF", "\xE3\x80\x80"}) {
    SCOPED_TRACE(separator);
    const std::string full = runs_of(separator, kLooseSeparatorsPerRun);
    const auto m = loose->find(full, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 0u);
    EXPECT_LE(m->digits_start - m->start, loose_match_most_bytes(prefix.size()));
    // One separator more in a run than the bound counts is no match.
    const auto wider = loose->find(runs_of(separator, kLooseSeparatorsPerRun + 1), 0);
    EXPECT_TRUE(!wider || wider->start != 0);
  }
  // A character of four bytes is no separator.
  EXPECT_FALSE(
      loose->find("a\xF0\x9F\x98\x80"
                  "b7",
                  0));
}

}  // namespace
}  // namespace velisk::reid
