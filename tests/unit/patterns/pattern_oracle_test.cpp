// The detections against a plain left-to-right search of the pattern texts by
// the regular-expression engine, with \b and \s spelt out in full, over random
// texts built from pieces that matter to the patterns.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/patterns/detection_patterns.h"
#include "core/patterns/email_scan.h"
#include "core/text/whole_word.h"
#include "unit/random_text.h"

namespace velisk {
namespace {

std::string expand(std::string p) {
  const std::string w = "[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]";
  const std::string b = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  std::string out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\' && i + 1 < p.size() && p[i + 1] == 'b') {
      out += b;
      ++i;
    } else if (p[i] == '\\' && i + 1 < p.size() && p[i + 1] == 's') {
      out += "\\p{White_Space}";
      ++i;
    } else if (p[i] == '\\' && i + 1 < p.size()) {
      out += p.substr(i, 2);
      ++i;
    } else {
      out += p[i];
    }
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> all_matches(const std::string& pattern, std::string_view s) {
  int err;
  PCRE2_SIZE off;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                                   &err, &off, nullptr);
  EXPECT_NE(code, nullptr) << pattern;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, 0, md, nullptr);
    EXPECT_TRUE(rc > 0 || rc == PCRE2_ERROR_NOMATCH) << rc;
    if (rc < 0) break;
    const auto* ov = pcre2_get_ovector_pointer(md);
    out.emplace_back(ov[0], ov[1]);
    pos = ov[1];
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  return out;
}

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

Spans spans_of(config::PatternKind kind, std::string_view s) {
  Spans out;
  auto r = find_pattern_matches(kind, s);
  EXPECT_TRUE(r);
  if (r)
    for (const auto& m : *r) out.emplace_back(m.start, m.end);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

TEST(PatternOracleTest, DetectionsMatchAPlainSearch) {
  const std::string email = expand(R"([\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)*\.\p{L}{2,})");
  const std::string phone = expand(R"((?:(?:\+|00)33[\s.-]?(?:\(0\)[\s.-]?)?|\b0)[1-9](?:[\s.-]?[0-9]{2}){4})");
  const std::string iban = expand(R"((?i)\b[A-Z]{2}[0-9]{2}(?:[\s.-]?[A-Z0-9]{4}){2,7}(?:[\s.-]?[A-Z0-9]{1,4})?\b)");
  const std::string nir =
      expand(R"(\b[12] ?[0-9]{2} ?(?:0[1-9]|1[0-2]|[2-9][0-9]) ?(?:[0-9]{2}|2[AaBb]) ?[0-9]{3} ?[0-9]{3} ?[0-9]{2}\b)");

  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           "0",
                                           "1",
                                           "2",
                                           "6",
                                           "33",
                                           "00",
                                           "+",
                                           "@",
                                           ".",
                                           "-",
                                           " ",
                                           "_",
                                           "(0)",
                                           "x@y.fr",
                                           "\xC3\xA9",
                                           "\xE2\x84\xAA",
                                           "\xC2\xA0",
                                           "\xE1\xA0\x8E",
                                           "\xCC\x81",
                                           "2A",
                                           "fr76",
                                           "FR76",
                                           "3000",
                                           "6000",
                                           "0112",
                                           "3456",
                                           "7890",
                                           "189",
                                           "1 85 05 78 006 084 91",
                                           "06 12 34 56 78",
                                           "+33 6 12 34 56 78",
                                           "BE68 5390 0754 7034",
                                           "ABCD",
                                           "12",
                                           "com",
                                           "\xC2\xB2"};
  std::mt19937 rng(777);
  std::size_t hits[4] = {0, 0, 0, 0};
  for (int round = 0; round < 4000; ++round) {
    const std::string s = testing::random_text(rng, pieces, 3, 14);

    Spans want;
    for (auto [a, b] : all_matches(email, s))
      if (text::is_whole_word(s, a, b)) want.emplace_back(a, b);
    ASSERT_EQ(spans_of(config::PatternKind::email, s), want) << s;
    hits[0] += !want.empty();

    want.clear();
    for (auto [a, b] : all_matches(phone, s)) {
      if (a > 0 && (s[a - 1] == '+' || is_digit(s[a - 1]))) continue;
      if (b < s.size() && is_digit(s[b])) continue;
      want.emplace_back(a, b);
    }
    ASSERT_EQ(spans_of(config::PatternKind::phoneFr, s), want) << s;
    hits[1] += !want.empty();

    want.clear();
    for (auto [a, b] : all_matches(iban, s)) {
      std::string_view cand(s.data() + a, b - a);
      while (true) {
        const std::string c = ascii_alnum_upper(cand);
        if (c.size() >= 15 && c.size() <= 34 && iban_check_valid(c)) {
          want.emplace_back(a, a + cand.size());
          break;
        }
        std::size_t e = cand.size();
        while (e > 0 && is_alnum(cand[e - 1])) --e;
        if (e == 0) break;
        std::size_t sep = e - 1;
        while (sep > 0 && (static_cast<unsigned char>(cand[sep]) & 0xC0) == 0x80) --sep;
        if (sep <= 7) break;
        cand = cand.substr(0, sep);
      }
    }
    ASSERT_EQ(spans_of(config::PatternKind::iban, s), want) << s;
    hits[2] += !want.empty();

    want.clear();
    for (auto [a, b] : all_matches(nir, s))
      if (nir_key_valid(std::string_view(s).substr(a, b - a))) want.emplace_back(a, b);
    ASSERT_EQ(spans_of(config::PatternKind::nir, s), want) << s;
    hits[3] += !want.empty();
  }
  for (auto h : hits) EXPECT_GT(h, 20u);
}

TEST(PatternOracleTest, EmailScanMatchesTheExpression) {
  const std::string email = R"([\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)*\.\p{L}{2,})";
  using namespace std::string_literals;
  // Letters of every kind (Lu, Ll, Lt, Lm, Lo), numbers that are no letters
  // (Nd, Nl, No), a mark, white space, symbols, NUL and the address's own
  // punctuation.
  const std::vector<std::string> pieces = {"a",
                                           "b",
                                           "Z",
                                           "fr",
                                           "com",
                                           "0",
                                           "7",
                                           "@",
                                           "@",
                                           ".",
                                           ".",
                                           "..",
                                           "-",
                                           "_",
                                           "%",
                                           "+",
                                           " ",
                                           "\0"s,
                                           "\xC2\xA0",
                                           "\xC3\xA9",
                                           "\xC3\x9F",
                                           "\xCE\xBB",
                                           "\xD0\x96",
                                           "\xE4\xB8\xAD",
                                           "\xC7\x85",
                                           "\xCA\xB0",
                                           "\xC2\xAA",
                                           "\xD9\xA3",
                                           "\xC2\xB2",
                                           "\xE2\x85\xAB",
                                           "\xCC\x81",
                                           "\xF0\x9F\x98\x80",
                                           "\xE2\x80\x8D",
                                           "!",
                                           "x@y.fr",
                                           "a.b"};
  std::mt19937 rng(4242);
  std::size_t hits = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string s = testing::random_text(rng, pieces, 1, 30);
    Spans got;
    std::size_t pos = 0;
    while (const auto m = patterns::next_email_match(s, pos)) {
      got.emplace_back(m->start, m->end);
      pos = m->end;
    }
    const Spans want = all_matches(email, s);
    ASSERT_EQ(got, want) << s;
    hits += !want.empty();
  }
  EXPECT_GT(hits, 2000u);
}

}  // namespace
}  // namespace velisk
