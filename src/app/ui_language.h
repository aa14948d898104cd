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

// The tag of this process's messages locale; empty when it has none.
std::string user_ui_language();

}  // namespace velisk
