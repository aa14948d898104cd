#pragma once
// The user's interface language as a language tag for the web view, from the
// locale settings of the environment.
#include <string>
#include <string_view>

namespace velisk {

// "fr_FR.UTF-8" → "fr-FR", "de" → "de", "sr_RS@latin" → "sr-RS"; empty for
// "C", "POSIX" and for what is not a locale name.
std::string language_tag(std::string_view locale);

// The locale that names messages: the first set and non-empty of LC_ALL,
// LC_MESSAGES and LANG, in that order (null pointers are unset).
std::string_view messages_locale(const char* lc_all, const char* lc_messages, const char* lang);

// The language messages are shown in, as gettext chooses it: the first entry
// of LANGUAGE (a list split by colons) that names a language, unless the
// messages locale is "C" or "POSIX", for which gettext ignores LANGUAGE; then
// the messages locale. The tag, or empty when none names a language or the
// messages stay untranslated (the "C" locale, or "C" met in LANGUAGE).
std::string messages_language(const char* language, const char* lc_all, const char* lc_messages, const char* lang);

// The tag of this process's messages language; empty when it has none. The
// desktop's own dialogs follow gettext: the page takes the same language.
std::string user_ui_language();

}  // namespace velisk
