/*
 * Checks how locale settings become the language tag for the program's messages. language_tag
 * converts a single locale name, messages_locale picks which of three variables gives that name,
 * and messages_language puts the LANGUAGE list on top of both. An empty result stands for
 * untranslated messages or a name that gives no language.
 */
#include "app/ui_language.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(UiLanguageTest, LocaleNamesBecomeLanguageTags) {
  // What follows "." or "@" is dropped and "_" becomes "-". A malformed name gives nothing rather
  // than its readable part: "fr_" does not become "fr".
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
  // The first argument that is neither null nor empty wins, so an empty LC_ALL does not hide
  // LC_MESSAGES.
  EXPECT_EQ(messages_locale("de_DE", "fr_FR", "en_US"), "de_DE");
  EXPECT_EQ(messages_locale("", "fr_FR", "en_US"), "fr_FR");
  EXPECT_EQ(messages_locale(nullptr, nullptr, "en_US"), "en_US");
  EXPECT_EQ(messages_locale(nullptr, "", ""), "");
}

TEST(UiLanguageTest, LanguageComesFirstAsGettextReadsIt) {
  struct Case {
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* tag;
  };
  const Case cases[] = {
      {"fr", nullptr, nullptr, "en_US.UTF-8", "fr"},
      {"fr_CA:en", "en_US.UTF-8", "de_DE", "en_US.UTF-8", "fr-CA"},
      // Entries that name no language are passed over.
      {"::/x:de_DE.UTF-8:fr", nullptr, nullptr, "en_US.UTF-8", "de-DE"},
      {"", nullptr, nullptr, "fr_FR.UTF-8", "fr-FR"},
      // "C" in the list ends it untranslated, as gettext does.
      {"C:fr", nullptr, nullptr, "fr_FR.UTF-8", ""},
      {nullptr, "", "en_GB", "fr_FR.UTF-8", "en-GB"},
      // The "C" locale shows untranslated messages whatever LANGUAGE says;
      // C.UTF-8 is another locale, which LANGUAGE translates.
      {"fr", "C", nullptr, "fr_FR.UTF-8", ""},
      {"fr", nullptr, "POSIX", "en_US.UTF-8", ""},
      {"fr", nullptr, nullptr, nullptr, ""},
      {"fr", nullptr, nullptr, "C.UTF-8", "fr"},
  };
  // Null is printed as "(unset)" to tell it from an empty string in a failure.
  for (const auto& c : cases)
    EXPECT_EQ(messages_language(c.language, c.lc_all, c.lc_messages, c.lang), c.tag)
        << (c.language ? c.language : "(unset)") << " / " << (c.lc_all ? c.lc_all : "(unset)") << " / "
        << (c.lc_messages ? c.lc_messages : "(unset)") << " / " << (c.lang ? c.lang : "(unset)");
}

}  // namespace
}  // namespace velisk
