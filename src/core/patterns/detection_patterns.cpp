#include "core/patterns/detection_patterns.h"

#include <algorithm>
#include <utility>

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

// The phone key, written over `key`: its digits, or 0 and the subscriber
// number for the international forms.
void assign_phone_key(std::string& key, std::string_view match) {
  key.clear();
  for (char c : match)
    if (is_ascii_digit(c)) key.push_back(c);
  const std::string_view d = key;
  const std::size_t rest = d.starts_with("00") ? 2 : 0;
  std::size_t country = 0;
  if (d.substr(rest).starts_with("330"))
    country = 3;
  else if (d.substr(rest).starts_with("33"))
    country = 2;
  if (country == 0) return;
  // The leading 0 takes the place of the last digit dropped.
  key.erase(0, rest + country - 1);
  key[0] = '0';
}

// The ASCII letters (upper-cased) and digits of `text`, written over `out`.
void assign_alnum_upper(std::string& out, std::string_view text) {
  out.clear();
  for (char c : text) {
    if (is_ascii_digit(c))
      out.push_back(c);
    else if (is_ascii_letter(c))
      out.push_back(static_cast<char>(c & ~0x20));
  }
}

// The e-mail key, written over `key`: the match case-folded. Most addresses
// are ASCII, folded in place without a text of their own.
void assign_email_key(std::string& key, std::string_view match) {
  key.resize(match.size());
  if (text::fold_ascii_run(match, 0, text::kNoAsciiStop, key.data()) != match.size()) key = text::fold_case(match);
}

}  // namespace

PatternMatch& PatternMatchList::add(std::size_t start, std::size_t end) {
  if (size_ == items_.size()) items_.emplace_back();
  PatternMatch& m = items_[size_++];
  m.start = start;
  m.end = end;
  m.key.clear();
  return m;
}

void PatternMatchList::drop_at(std::span<const std::size_t> sorted_indexes) {
  std::size_t kept = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    if (next < sorted_indexes.size() && sorted_indexes[next] == i) {
      ++next;
      continue;
    }
    if (kept != i) std::swap(items_[kept], items_[i]);
    ++kept;
  }
  size_ = kept;
}

std::string ascii_alnum_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  assign_alnum_upper(out, text);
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
static Found find_email_matches(std::string_view text, PatternMatchList& out, LiveCheck& check) {
  std::size_t pos = 0;
  while (const auto m = patterns::next_email_match(text, pos)) {
    if (!check.at(m->start)) break;
    pos = m->end;
    if (!text::is_whole_word(text, m->start, m->end)) continue;
    assign_email_key(out.add(m->start, m->end).key, text.substr(m->start, m->end - m->start));
  }
  return ok_unit;
}

// The text was checked to be UTF-8 by the caller.
static Found find_phone_matches(const DetectionText& facts, PatternMatchList& out, LiveCheck& check) {
  const std::string_view text = facts.text;
  const std::size_t n = text.size();
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
  // A match starts at its first digit or at the '+' before it, and holds ten
  // characters at least. Most texts have no room for one: the engine is not
  // asked for them.
  if (n < 10 || facts.first_digit == n) return ok_unit;
  auto re = get(compiled().phone);
  if (!re) return Err(re.error());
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
        assign_phone_key(out.add(s.start, s.end).key, text.substr(s.start, s.end - s.start));
      });
}

// The text was checked to be UTF-8 by the caller.
static Found find_iban_matches(const DetectionText& facts, PatternMatchList& out, LiveCheck& check) {
  const std::string_view text = facts.text;
  const std::size_t n = text.size();
  // A match begins two letters before a pair of ASCII digits; the letters of
  // (?i)[A-Z] end in an ASCII letter, in 0xAA (KELVIN SIGN) or in 0xBF (LONG S).
  // Two groups of four at least follow the digits.
  if (n < 12 || facts.first_digit == n) return ok_unit;
  auto re = get(compiled().iban);
  if (!re) return Err(re.error());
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
        PatternMatch& m = out.add(s.start, s.start);
        while (true) {
          std::string& c = m.key;
          assign_alnum_upper(c, cand);
          if (c.size() >= 15 && c.size() <= 34 && iban_check_valid(c)) {
            m.end = s.start + cand.size();
            return;
          }
          // Drop the last group and its separator, and try what is left.
          std::size_t e = cand.size();
          while (e > 0 && (is_ascii_digit(cand[e - 1]) || is_ascii_letter(cand[e - 1]))) --e;
          if (e == 0) break;
          const std::size_t sep = text::floor_char_boundary(cand, e - 1);
          if (sep <= 7) break;
          cand = cand.substr(0, sep);
        }
        out.drop_last();
      });
}

// The text was checked to be UTF-8 by the caller.
static Found find_nir_matches(const DetectionText& facts, PatternMatchList& out, LiveCheck& check) {
  const std::string_view text = facts.text;
  const std::size_t n = text.size();
  // Every character of a NIR is ASCII, and it has fifteen at least.
  if (n < 15 || facts.first_digit == n) return ok_unit;
  auto re = get(compiled().nir);
  if (!re) return Err(re.error());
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
        std::string& key = out.add(s.start, s.end).key;
        for (char c : m) {
          if (c == ' ') continue;
          key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
      });
}

Status<PatternError> check_detection_text(std::string_view text) {
  if (!text::is_valid_utf8(text)) return Err(PatternError{"détection automatique impossible : texte UTF-8 invalide"});
  return ok_unit;
}

DetectionText::DetectionText(std::string_view t) : text(t), first_digit(first_ascii_digit(t)) {}

Status<PatternError> find_valid_text_matches(config::PatternKind kind, const DetectionText& text, PatternMatchList& out,
                                             LiveCheck* check) {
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

Status<PatternError> find_valid_text_matches(config::PatternKind kind, const DetectionText& text,
                                             std::vector<PatternMatch>& out, LiveCheck* check) {
  PatternMatchList list;
  auto found = find_valid_text_matches(kind, text, list, check);
  out.assign(list.matches().begin(), list.matches().end());
  return found;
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
  PatternMatchList found;
  for (const K kind : {K::email, K::phoneFr, K::iban, K::nir}) {
    if (!may_start(kind)) continue;
    if (!text) {
      if (!check_detection_text(value)) return std::nullopt;
      text.emplace(value);
    }
    if (!find_valid_text_matches(kind, *text, found)) continue;
    if (found.size() != 1) continue;
    const PatternMatch& m = found.matches()[0];
    if (m.start == 0 && m.end == value.size()) return m.key;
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
