// The file dialogs' filter patterns: an extension matches in any letter case.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include "shell/gtk/filter_pattern.h"

namespace velisk::gtk {
namespace {

// Flags of 0 leave fnmatch case-sensitive, so any tolerance of letter case has to come from the
// pattern itself.
bool matches(const std::string& pattern, const char* name) { return fnmatch(pattern.c_str(), name, 0) == 0; }

TEST(FilterPattern, AnExtensionMatchesInAnyLetterCase) {
  EXPECT_EQ(extension_pattern("csv"), "*.[cC][sS][vV]");
  const std::string csv = extension_pattern("csv");
  for (const char* name : {"data.csv", "DATA.CSV", "Data.Csv", "a.b.cSv"}) EXPECT_TRUE(matches(csv, name)) << name;
  // These fail for a longer extension, a missing dot, one different letter and a bare extension.
  for (const char* name : {"data.csvx", "datacsv", "data.tsv", "csv"}) EXPECT_FALSE(matches(csv, name)) << name;
  EXPECT_TRUE(matches(extension_pattern("JSONL"), "notes.jsonl"));
}

TEST(FilterPattern, DigitsAndGlobCharactersStandForThemselves) {
  EXPECT_EQ(extension_pattern("mp3"), "*.[mM][pP]3");
  EXPECT_TRUE(matches(extension_pattern("7z"), "archive.7Z"));
  const std::string odd = extension_pattern("a?*");
  EXPECT_TRUE(matches(odd, "x.a?*"));
  EXPECT_FALSE(matches(odd, "x.abc"));
  // Left unescaped, [x] would be a bracket expression that matches the single letter x, and f.x
  // would pass.
  EXPECT_FALSE(matches(extension_pattern("[x]"), "f.x"));
  EXPECT_TRUE(matches(extension_pattern("[x]"), "f.[x]"));
}

TEST(FilterPattern, TheStarShowsEveryFile) {
  EXPECT_EQ(extension_pattern("*"), "*");
  // An empty extension gets no special treatment: the pattern matches names that end in a dot, not
  // every file.
  EXPECT_EQ(extension_pattern(""), "*.");
}

}  // namespace
}  // namespace velisk::gtk
