#include "app/branding.h"

#include <gtest/gtest.h>

#include "core/split/trim.h"

namespace velisk {
namespace {

TEST(BrandingTest, ReadsTheMembersAndDefaultsTheOptionalOnes) {
  auto full = read_branding(R"({
  "name": "N", "publisher": "P", "copyright": "C",
  "updateUrl": "https://u.example/velisk/latest.json", "updaterPubkey": "K", "legalUrl": "https://l.example/"
})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(*full, (Branding{"N", "P", "C", "https://u.example/velisk/latest.json", "K", "https://l.example/"}));

  // Unknown members are skipped with their contents: the `name` inside `extra` neither replaces
  // the outer one nor counts as its duplicate.
  auto least = read_branding(R"({"name": "N", "publisher": "P", "copyright": "C", "extra": {"name": 1}})");
  ASSERT_TRUE(least) << least.error();
  EXPECT_EQ(*least, (Branding{"N", "P", "C", "", "", ""}));
}

TEST(BrandingTest, RefusesDuplicatesMissingMembersAndWrongTypes) {
  struct Case {
    const char* document;
    const char* error;
  };
  // A repeated member is refused even when it is unknown or its first value was empty. Null does
  // not count as absent. The cut-off document is 13 bytes long, so byte 14 is the place just past
  // its end.
  const Case cases[] = {
      {R"({"name": "N", "publisher": "P", "copyright": "C", "name": "M"})", "duplicate field `name`"},
      {R"({"name": "N", "publisher": "P", "copyright": "C", "legalUrl": "", "legalUrl": "x"})",
       "duplicate field `legalUrl`"},
      {R"({"name": "N", "publisher": "P", "copyright": "C", "x": 1, "x": 2})", "duplicate field `x`"},
      {R"({"publisher": "P", "copyright": "C"})", "missing field `name`"},
      {R"({"name": "N", "copyright": "C"})", "missing field `publisher`"},
      {R"({"name": "N", "publisher": "P"})", "missing field `copyright`"},
      {R"({"name": 1, "publisher": "P", "copyright": "C"})", "invalid type: integer `1`, expected a string for `name`"},
      {R"({"name": "N", "publisher": "P", "copyright": "C", "updateUrl": null})",
       "invalid type: null, expected a string for `updateUrl`"},
      {R"(["name"])", "invalid type: sequence, expected struct Branding"},
      {R"({"name": "N",)", "malformed JSON at byte 14"},
  };
  for (const auto& c : cases) {
    auto read = read_branding(c.document);
    ASSERT_FALSE(read) << c.document;
    EXPECT_EQ(read.error(), c.error) << c.document;
  }
}

TEST(BrandingTest, TheCompiledInDocumentReadsAndHasNoUpdateFeed) {
  ASSERT_TRUE(read_branding(branding_document()));
  const Branding& branding = load_branding();
  // The addresses are compared, not the contents: both calls must return the same object.
  EXPECT_EQ(&branding, &load_branding());
  EXPECT_EQ(branding.name, "Velisk");
  // This build has no update server: the update check answers updaterNotConfigured.
  EXPECT_TRUE(split::is_blank(branding.update_url));
  EXPECT_TRUE(split::is_blank(branding.updater_pubkey));
}

}  // namespace
}  // namespace velisk
