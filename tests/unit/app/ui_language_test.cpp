#include "app/ui_language.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(UiLanguageTest, LocaleNamesBecomeLanguageTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"fr_FR.UTF-8", "fr-FR"},
      {"fr_FR", "fr-FR"},
      {"en_US.utf8", "en-US"},
      {"de", "de"},
      {"fr_CA@euro", "fr-CA"},
      {"sr_RS@latin", "sr-RS"},
      {"es_419.UTF-8", "es-419"},
      {"ast_ES", "ast-ES"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"fr_", ""},
      {"x", ""},
      {"/etc/locale", ""},
      {"fr_FR-x", ""},
  };
  for (const auto& [locale, tag] : cases) EXPECT_EQ(language_tag(locale), tag) << locale;
}

TEST(UiLanguageTest, LcAllThenLcMessagesThenLang) {
  EXPECT_EQ(messages_locale("de_DE", "fr_FR", "en_US"), "de_DE");
  EXPECT_EQ(messages_locale("", "fr_FR", "en_US"), "fr_FR");
  EXPECT_EQ(messages_locale(nullptr, nullptr, "en_US"), "en_US");
  EXPECT_EQ(messages_locale(nullptr, "", ""), "");
}

}  // namespace
}  // namespace velisk
