#include "core/patterns/detection_patterns.h"

#include <algorithm>

#include "core/patterns/email_scan.h"
#include "core/patterns/regex.h"
#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "core/text/whole_word.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisk {
namespace {

using patterns::Regex;
using patterns::RegexError;
using patterns::Span;

// The engine's own \b and \s differ from Unicode's: the patterns spell out the
// Unicode word characters and White_Space. Each \b here stands next to a word
// character of the pattern, so it reduces to one look-around.
#define VELISK_W "[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]"
#define VELISK_S "\\p{White_Space}"

constexpr std::string_view kPhone = "(?:(?:\\+|00)33[" VELISK_S ".-]?(?:\\(0\\)[" VELISK_S ".-]?)?|(?<!" VELISK_W
                                    ")0)[1-9](?:[" VELISK_S ".-]?[0-9]{2}){4}";
constexpr std::string_view kIban = "(?i)(?<!" VELISK_W ")[A-Z]{2}[0-9]{2}(?:[" VELISK_S
                                   ".-]?[A-Z0-9]{4}){2,7}(?:[" VELISK_S ".-]?[A-Z0-9]{1,4})?(?!" VELISK_W ")";
constexpr std::string_view kNir = "(?<!" VELISK_W
                                  ")[12] ?[0-9]{2} ?(?:0[1-9]|1[0-2]|[2-9][0-9]) ?(?:[0-9]{2}|2[AaBb]) ?[0-9]{3} ?"
                                  "[0-9]{3} ?[0-9]{2}(?!" VELISK_W ")";

#undef VELISK_W
#undef VELISK_S

struct CompiledPatterns {
  Result<Regex, RegexError> phone = Regex::compile(kPhone);
  Result<Regex, RegexError> iban = Regex::compile(kIban);
  Result<Regex, RegexError> nir = Regex::compile(kNir);
};

const CompiledPatterns& compiled() {
  static const CompiledPatterns patterns;
  return patterns;
}

PatternError engine_error(const RegexError& e) {
  return PatternError{"détection automatique interrompue : " + e.message};
}

using Matches = Result<std::vector<PatternMatch>, PatternError>;
using Found = Status<PatternError>;

Result<const Regex*, PatternError> get(const Result<Regex, RegexError>& r) {
  if (!r) return Err(engine_error(r.error()));
  return &r.value();
}

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_word(char c) { return is_ascii_digit(c) || is_ascii_letter(c) || c == '_'; }

// The first ASCII digit of the text, or its size. Phone numbers, IBANs and
// NIRs all hold ASCII digits: the search for them starts near the first one.
std::size_t first_ascii_digit(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i d = _mm_sub_epi8(v, zero);
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i)
    if (is_ascii_digit(text[i])) return i;
  return n;
}

// A byte that may follow the two digits of an IBAN: a letter or digit of a
// group, a separator, or part of a longer character.
inline bool may_follow_iban_digits(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || b <= 0x20 || is_ascii_digit(c) || is_ascii_letter(c) || c == '.' || c == '-';
}

// All non-overlapping matches, left to right, of an anchored pattern tried at
// each start that `next_start` proposes (a superset of the starts at which the
// pattern can match, in increasing order): the same matches as a free search.
// Each is handed to `take` as it is found.
template <class NextStart, class Take>
Status<PatternError> iterate(const Regex& re, std::string_view text, LiveCheck& check, NextStart next_start,
                             Take take) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t p = next_start(pos);
    if (p == std::string_view::npos || !check.at(p)) break;
    auto m = re.match_at(text, p, text.size());
    if (!m) return Err(engine_error(m.error()));
    if (!m->has_value()) {
      pos = p + 1;
      continue;
    }
    take(**m);
    pos = (*m)->end;
  }
  return ok_unit;
}

// The phone key: 0 and the subscriber number for the international forms.
std::string phone_key(std::string_view match) {
  const std::string d = digits_only(match);
  std::string_view rest = d;
  if (rest.size() >= 2 && rest.substr(0, 2) == "00") rest.remove_prefix(2);
  std::size_t country = 0;
  if (rest.size() >= 3 && rest.substr(0, 3) == "330")
    country = 3;
  else if (rest.size() >= 2 && rest.substr(0, 2) == "33")
    country = 2;
  if (country == 0) return d;
  std::string key(1, '0');
  key.append(rest.substr(country));
  return key;
}

}  // namespace

std::string ascii_alnum_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (is_ascii_digit(c))
      out.push_back(c);
    else if (is_ascii_letter(c))
      out.push_back(static_cast<char>(c & ~0x20));
  }
  return out;
}

std::string digits_only(std::string_view text) {
  std::string out;
  for (char c : text)
    if (is_ascii_digit(c)) out.push_back(c);
  return out;
}

bool iban_check_valid(std::string_view c) {
  if (c.size() < 4) return false;
  unsigned r = 0;
  auto feed = [&r](char ch) {
    if (is_ascii_digit(ch)) {
      r = (r * 10 + static_cast<unsigned>(ch - '0')) % 97;
      return true;
    }
    if (ch >= 'A' && ch <= 'Z') {
      r = (r * 100 + static_cast<unsigned>(ch - 'A' + 10)) % 97;
      return true;
    }
    return false;
  };
  for (char ch : c.substr(4))
    if (!feed(ch)) return false;
  for (char ch : c.substr(0, 4))
    if (!feed(ch)) return false;
  return r == 1;
}

bool nir_key_valid(std::string_view text) {
  std::string s;
  s.reserve(15);
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = text::utf8_step(text, pos);
    if (!(step.valid && text::is_white_space(step.c))) s.append(text.substr(pos, step.length));
    pos += step.length;
    if (s.size() > 15) return false;
  }
  // Only ASCII can pass the digit checks below, so ASCII upper-casing suffices.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (s.size() != 15) return false;
  std::string body = s.substr(0, 13);
  if (auto i = body.find("2A"); i != std::string::npos) body.replace(i, 2, "19");
  if (auto i = body.find("2B"); i != std::string::npos) body.replace(i, 2, "18");
  std::uint64_t n = 0;
  for (char c : body) {
    if (!is_ascii_digit(c)) return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!is_ascii_digit(s[13]) || !is_ascii_digit(s[14])) return false;
  const std::uint64_t key = static_cast<std::uint64_t>(s[13] - '0') * 10 + static_cast<std::uint64_t>(s[14] - '0');
  return 97 - (n % 97) == key;
}

// The text was checked to be UTF-8 by the caller.
static Found find_email_matches(std::string_view text, std::vector<PatternMatch>& out, LiveCheck& check) {
  std::size_t pos = 0;
  while (const auto m = patterns::next_email_match(text, pos)) {
    if (!check.at(m->start)) break;
    pos = m->end;
    if (!text::is_whole_word(text, m->start, m->end)) continue;
    out.push_back({m->start, m->end, text::fold_case(text.substr(m->start, m->end - m->start))});
  }
  return ok_unit;
}

// The text was checked to be UTF-8 by the caller.
static Found find_phone_matches(const DetectionText& facts, std::vector<PatternMatch>& out, LiveCheck& check) {
  const std::string_view text = facts.text;
  auto re = get(compiled().phone);
  if (!re) return Err(re.error());
  const std::size_t n = text.size();
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
  // A match starts at its first digit or at the '+' before it, and holds ten
  // characters at least.
  if (n < 10 || facts.first_digit == n) return ok_unit;
  const std::size_t digit = facts.first_digit;
  const std::size_t first = digit > 0 ? digit - 1 : 0;
  return iterate(
      **re, text, check,
      [&](std::size_t pos) {
        for (std::size_t p = std::max(pos, first); p + 10 <= n; ++p) {
          const char c = text[p];
          if (c == '+') {
            if (at(p + 1) == '3' && at(p + 2) == '3') return p;
          } else if (c == '0') {
            if (at(p + 1) == '0' && at(p + 2) == '3' && at(p + 3) == '3') return p;
            if (at(p + 1) >= '1' && at(p + 1) <= '9' && (p == 0 || !is_ascii_word(text[p - 1]))) return p;
          }
        }
        return std::string_view::npos;
      },
      [&](const Span& s) {
        if (s.start > 0 && (text[s.start - 1] == '+' || is_ascii_digit(text[s.start - 1]))) return;
        if (s.end < n && is_ascii_digit(text[s.end])) return;
        out.push_back({s.start, s.end, phone_key(text.substr(s.start, s.end - s.start))});
      });
}

// The text was checked to be UTF-8 by the caller.
static Found find_iban_matches(const DetectionText& facts, std::vector<PatternMatch>& out, LiveCheck& check) {
  const std::string_view text = facts.text;
  auto re = get(compiled().iban);
  if (!re) return Err(re.error());
  const std::size_t n = text.size();
  // A match begins two letters before a pair of ASCII digits; the letters of
  // (?i)[A-Z] end in an ASCII letter, in 0xAA (KELVIN SIGN) or in 0xBF (LONG S).
  // Two groups of four at least follow the digits.
  if (n < 12 || facts.first_digit == n) return ok_unit;
  const std::size_t digit = facts.first_digit;
  return iterate(
      **re, text, check,
      [&](std::size_t pos) {
        for (std::size_t q = std::max(pos, digit); q + 10 <= n; ++q) {
          if (!is_ascii_digit(text[q]) || !is_ascii_digit(text[q + 1]) || q < 2) continue;
          if (!may_follow_iban_digits(text[q + 2])) continue;
          const char b = text[q - 1];
          if (!is_ascii_letter(b) && b != '\xAA' && b != '\xBF') continue;
          const std::size_t c1 = text::floor_char_boundary(text, q - 1);
          if (c1 == 0) continue;
          const std::size_t c0 = text::floor_char_boundary(text, c1 - 1);
          if (c0 >= pos) return c0;
        }
        return std::string_view::npos;
      },
      [&](const Span& s) {
        std::string_view cand = text.substr(s.start, s.end - s.start);
        while (true) {
          std::string c = ascii_alnum_upper(cand);
          if (c.size() >= 15 && c.size() <= 34 && iban_check_valid(c)) {
            out.push_back({s.start, s.start + cand.size(), std::move(c)});
            break;
          }
          // Drop the last group and its separator, and try what is left.
          std::size_t e = cand.size();
          while (e > 0 && (is_ascii_digit(cand[e - 1]) || is_ascii_letter(cand[e - 1]))) --e;
          if (e == 0) break;
          const std::size_t sep = text::floor_char_boundary(cand, e - 1);
          if (sep <= 7) break;
          cand = cand.substr(0, sep);
        }
      });
}

// The text was checked to be UTF-8 by the caller.
static Found find_nir_matches(const DetectionText& facts, std::vector<PatternMatch>& out, LiveCheck& check) {
  const std::string_view text = facts.text;
  auto re = get(compiled().nir);
  if (!re) return Err(re.error());
  const std::size_t n = text.size();
  // Every character of a NIR is ASCII, and it has fifteen at least.
  if (n < 15 || facts.first_digit == n) return ok_unit;
  const std::size_t digit = facts.first_digit;
  return iterate(
      **re, text, check,
      [&](std::size_t pos) {
        for (std::size_t p = std::max(pos, digit); p + 15 <= n; ++p) {
          const char c = text[p];
          if (c != '1' && c != '2') continue;
          if (p > 0 && is_ascii_word(text[p - 1])) continue;
          const char next = text[p + 1];
          if (is_ascii_digit(next) || (next == ' ' && is_ascii_digit(text[p + 2]))) return p;
        }
        return std::string_view::npos;
      },
      [&](const Span& s) {
        const std::string_view m = text.substr(s.start, s.end - s.start);
        if (!nir_key_valid(m)) return;
        std::string key;
        for (char c : m) {
          if (c == ' ') continue;
          key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        out.push_back({s.start, s.end, std::move(key)});
      });
}

Status<PatternError> check_detection_text(std::string_view text) {
  if (!text::is_valid_utf8(text)) return Err(PatternError{"détection automatique impossible : texte UTF-8 invalide"});
  return ok_unit;
}

DetectionText::DetectionText(std::string_view t) : text(t), first_digit(first_ascii_digit(t)) {}

Status<PatternError> find_valid_text_matches(config::PatternKind kind, const DetectionText& text,
                                             std::vector<PatternMatch>& out, LiveCheck* check) {
  using K = config::PatternKind;
  out.clear();
  LiveCheck unchecked;
  LiveCheck& live = check != nullptr ? *check : unchecked;
  switch (kind) {
    case K::email: return find_email_matches(text.text, out, live);
    case K::phoneFr: return find_phone_matches(text, out, live);
    case K::iban: return find_iban_matches(text, out, live);
    case K::nir: return find_nir_matches(text, out, live);
    case K::mac:
    case K::ip: break;
  }
  return ok_unit;
}

Status<PatternError> find_valid_text_matches(config::PatternKind kind, std::string_view text,
                                             std::vector<PatternMatch>& out) {
  return find_valid_text_matches(kind, DetectionText(text), out);
}

std::optional<std::string> whole_detection_key(std::string_view value) {
  using K = config::PatternKind;
  // What a match that starts at the value's start begins with: a table read
  // back asks this of every value, most of them names.
  const auto may_start = [value](K kind) {
    const char c = value[0];
    switch (kind) {
      case K::email: return value.find('@') != std::string_view::npos;
      case K::phoneFr: return value.size() >= 10 && (c == '+' || c == '0');
      case K::iban:  // two letters (a few outside ASCII fold to one) and two digits
        if (value.size() < 15) return false;
        if (is_ascii_letter(c) && is_ascii_letter(value[1]))
          return is_ascii_digit(value[2]) && is_ascii_digit(value[3]);
        return static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(value[1]) >= 0x80;
      case K::nir: return value.size() >= 15 && (c == '1' || c == '2');
      case K::mac:
      case K::ip: break;
    }
    return false;
  };
  if (value.empty()) return std::nullopt;
  std::optional<DetectionText> text;
  std::vector<PatternMatch> found;
  for (const K kind : {K::email, K::phoneFr, K::iban, K::nir}) {
    if (!may_start(kind)) continue;
    if (!text) {
      if (!check_detection_text(value)) return std::nullopt;
      text.emplace(value);
    }
    if (!find_valid_text_matches(kind, *text, found)) continue;
    if (found.size() == 1 && found[0].start == 0 && found[0].end == value.size()) return std::move(found[0].key);
  }
  return std::nullopt;
}

Matches find_pattern_matches(config::PatternKind kind, std::string_view text) {
  using K = config::PatternKind;
  if (kind == K::mac || kind == K::ip) return std::vector<PatternMatch>{};
  if (auto ok = check_detection_text(text); !ok) return Err(ok.error());
  std::vector<PatternMatch> out;
  if (auto found = find_valid_text_matches(kind, text, out); !found) return Err(found.error());
  return out;
}

}  // namespace velisk
