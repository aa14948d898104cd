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

}  // namespace
}  // namespace velisk::reid
