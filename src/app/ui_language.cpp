/*
 * Turns the locale variables of the environment into a language tag such as "fr-FR". The
 * environment is read in one place only and passed down as plain pointers, so the choice itself
 * depends on nothing but its arguments. LANGUAGE entries are tried first, then the messages
 * locale, both through the same parser, where an empty tag means no language.
 */
#include "app/ui_language.h"

#include <cstdlib>

namespace velisk {
namespace {

bool all_of(std::string_view s, bool (*pred)(char)) {
  for (const char c : s)
    if (!pred(c)) return false;
  return true;
}

// Plain ASCII ranges, so that the answer does not vary with the C library's current locale.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::string language_tag(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  const auto underscore = locale.find('_');
  const std::string_view language = locale.substr(0, underscore);
  const std::string_view territory =
      underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
  if (language.size() < 2 || language.size() > 3 || !all_of(language, is_letter)) return {};
  // The underscore is tested, not the territory: "fr" passes without one, while "fr_" has an empty
  // territory and is refused.
  if (underscore != std::string_view::npos &&
      (territory.size() < 2 || territory.size() > 3 || !all_of(territory, is_alnum)))
    return {};
  std::string tag(language);
  if (!territory.empty()) {
    tag += '-';
    tag += territory;
  }
  return tag;
}

std::string_view messages_locale(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang})
    if (value && *value) return value;
  return {};
}

std::string messages_language(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
  const std::string_view locale = messages_locale(lc_all, lc_messages, lang);
  // No locale at all is the "C" locale too.
  const bool c_locale = locale.empty() || locale == "C" || locale == "POSIX";
  if (language && !c_locale) {
    std::string_view list(language);
    while (!list.empty()) {
      const auto colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      // gettext stops at "C": messages stay as they are written.
      if (entry == "C" || entry == "POSIX") return {};
      std::string tag = language_tag(entry);
      if (!tag.empty()) return tag;
      // An entry without a tag is passed over: "english:de_DE:fr" drops "english", seven letters
      // long, and gives "de-DE". After the last entry the list becomes empty, which ends the loop.
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  return language_tag(locale);
}

std::string user_ui_language() {
  return messages_language(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                           std::getenv("LANG"));
}

}  // namespace velisk
