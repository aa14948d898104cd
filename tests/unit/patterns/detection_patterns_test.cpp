#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/patterns/detection_patterns.h"

namespace velisk {
namespace {

using config::PatternKind;
using namespace std::string_literals;

struct Found {
  std::string text;
  std::string key;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Found& f) { return os << f.text << " -> " << f.key; }

std::vector<Found> find(PatternKind kind, std::string_view text) {
  auto r = find_pattern_matches(kind, text);
  EXPECT_TRUE(r) << text;
  std::vector<Found> out;
  if (!r) return out;
  for (const auto& m : *r) out.push_back({std::string(text.substr(m.start, m.end - m.start)), m.key});
  return out;
}

struct Case {
  std::string text;
  std::vector<Found> expect;
};

TEST(EmailPatternTest, WholeWordsWithLowerCaseKeys) {
  const std::vector<Case> cases = {
      {"écrire à Jean.Dupont@Exemple.FR demain", {{"Jean.Dupont@Exemple.FR", "jean.dupont@exemple.fr"}}},
      {"jean.dupont@exemple.fr", {{"jean.dupont@exemple.fr", "jean.dupont@exemple.fr"}}},
      {"a@b.co_", {}},  // glued to an underscore
      {"a@b.co1", {}},  // the TLD cannot hold a digit, and a digit follows
      {"x_a@b.com", {{"x_a@b.com", "x_a@b.com"}}},
      {"(x_a@b.com)", {{"x_a@b.com", "x_a@b.com"}}},
      {"René@Café.Fr", {{"René@Café.Fr", "rené@café.fr"}}},
      // The key is case-folded: STRASSE@x.de and Straße@x.de are one address.
      {"Straße@x.de", {{"Straße@x.de", "strasse@x.de"}}},
      {"a@b@c.com", {{"b@c.com", "b@c.com"}}},
      {"user@host", {}},
      {"user@host.c", {}},
      {"a@x.b1c", {}},
      {"one a@b.com, two c@d.org.", {{"a@b.com", "a@b.com"}, {"c@d.org", "c@d.org"}}},
      {"mail:x@mail.example.co.uk>", {{"x@mail.example.co.uk", "x@mail.example.co.uk"}}},
      {"@@@", {}},
      {"", {}},
      // U+0000 survives decoding (UTF-16 files) and is no part of an address.
      {"\0jean.dupont@example.fr"s, {{"jean.dupont@example.fr", "jean.dupont@example.fr"}}},
      {"ab\0cd@x.fr"s, {{"cd@x.fr", "cd@x.fr"}}},
      {"a@b.fr\0c@d.fr"s, {{"a@b.fr", "a@b.fr"}, {"c@d.fr", "c@d.fr"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(PatternKind::email, c.text), c.expect) << c.text;
}

TEST(EmailPatternTest, LongDottedTokensAreDecided) {
  // Far more labels than a backtracking engine keeps frames for.
  std::string dotted = "x@";
  for (int i = 0; i < 175000; ++i) dotted += "a.";
  const std::string filler(300000, ' ');
  const std::vector<Case> cases = {
      {dotted, {}},
      {dotted + "fr", {{dotted + "fr", dotted + "fr"}}},
      {filler + dotted + filler + "jean@exemple.fr", {{"jean@exemple.fr", "jean@exemple.fr"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(PatternKind::email, c.text), c.expect);
}

TEST(PhonePatternTest, NationalAndInternationalFormsShareAKey) {
  const std::vector<Case> cases = {
      {"06 12 34 56 78", {{"06 12 34 56 78", "0612345678"}}},
      {"06.12.34.56.78", {{"06.12.34.56.78", "0612345678"}}},
      {"06-12-34-56-78", {{"06-12-34-56-78", "0612345678"}}},
      {"0612345678", {{"0612345678", "0612345678"}}},
      {"+33 6 12 34 56 78", {{"+33 6 12 34 56 78", "0612345678"}}},
      {"+33612345678", {{"+33612345678", "0612345678"}}},
      {"0033 6 12 34 56 78", {{"0033 6 12 34 56 78", "0612345678"}}},
      {"+33 (0)6 12 34 56 78", {{"+33 (0)6 12 34 56 78", "0612345678"}}},
      {"tel:+33\xC2\xA0"
       "1 23 45 67 89.",
       {{"+33\xC2\xA0"
         "1 23 45 67 89",
         "0123456789"}}},
      {"+06 12 34 56 78", {}},
      {"106 12 34 56 78", {}},
      {"06 12 34 56 789", {}},
      {"x06 12 34 56 78", {}},
      {"\xC3\xA9"
       "06 12 34 56 78",
       {}},
      {"00 12 34 56 78", {}},
      {"2024-01-15 10:00:00", {}},
      {"a 06 12 34 56 78 et 07 98 76 54 32", {{"06 12 34 56 78", "0612345678"}, {"07 98 76 54 32", "0798765432"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(PatternKind::phoneFr, c.text), c.expect) << c.text;
}

TEST(IbanPatternTest, CheckDigitsAndShrinking) {
  const std::vector<Case> cases = {
      {"FR76 3000 6000 0112 3456 7890 189", {{"FR76 3000 6000 0112 3456 7890 189", "FR7630006000011234567890189"}}},
      {"FR7630006000011234567890189", {{"FR7630006000011234567890189", "FR7630006000011234567890189"}}},
      {"iban fr76 3000 6000 0112 3456 7890 189.",
       {{"fr76 3000 6000 0112 3456 7890 189", "FR7630006000011234567890189"}}},
      {"FR76 3000 6000 0112 3456 7890 188", {}},
      {"BE68 5390 0754 7034 ABCD", {{"BE68 5390 0754 7034", "BE68539007547034"}}},
      {"BE68-5390-0754-7034 12", {{"BE68-5390-0754-7034", "BE68539007547034"}}},
      {"BE685390075470341234", {}},  // compact and failing: never shrunk
      {"BE68 5390 0754", {}},        // fewer than 15 characters
      {"xFR7630006000011234567890189", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(PatternKind::iban, c.text), c.expect) << c.text;
}

TEST(NirPatternTest, KeyIsChecked) {
  const std::vector<Case> cases = {
      {"1 85 05 78 006 084 91", {{"1 85 05 78 006 084 91", "185057800608491"}}},
      {"185057800608491", {{"185057800608491", "185057800608491"}}},
      {"nir=1 85 05 78 006 084 92", {}},
      {"1 85 05 2A 006 084 35", {{"1 85 05 2A 006 084 35", "185052A00608435"}}},
      {"1 85 05 2a 006 084 35", {{"1 85 05 2a 006 084 35", "185052A00608435"}}},
      {"2 85 05 2A 006 084 35", {}},
      {"1 85 05 2B 006 084 62", {{"1 85 05 2B 006 084 62", "185052B00608462"}}},
      {"1 85 05 2B 006 084 63", {}},
      {"x185057800608491", {}},
      {"1850578006084910", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(PatternKind::nir, c.text), c.expect) << c.text;
}

TEST(NirKeyTest, Rules) {
  EXPECT_TRUE(nir_key_valid("1 85 05 78 006 084 91"));
  EXPECT_TRUE(
      nir_key_valid("1\xC2\xA0"
                    "85 05 78 006 084 91"));
  EXPECT_TRUE(nir_key_valid("185052a00608435"));
  EXPECT_FALSE(nir_key_valid("18505780060849"));
  EXPECT_FALSE(nir_key_valid("1850578006084911"));
  EXPECT_FALSE(nir_key_valid("185057800608X91"));
}

TEST(PatternHelpersTest, Projections) {
  EXPECT_EQ(ascii_alnum_upper("fr76-3000 é_x"), "FR763000X");
  EXPECT_EQ(digits_only("+33 (0)6 12"), "330612");
  EXPECT_TRUE(iban_check_valid("BE68539007547034"));
  EXPECT_FALSE(iban_check_valid("BE68539007547035"));
}

TEST(PatternKindsTest, AddressKindsFindNothing) {
  EXPECT_TRUE(find(PatternKind::mac, "00:11:22:33:44:55").empty());
  EXPECT_TRUE(find(PatternKind::ip, "10.0.0.1").empty());
}

TEST(PatternKindsTest, DamagedTextIsAnError) {
  const auto r = find_pattern_matches(PatternKind::email, "a@b.com \xC3");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().message.empty());
}

TEST(PatternKindsTest, LongRunsStayLinear) {
  // The engine's interpreter is quadratic on these; the detections must finish
  // and must find the address at the end.
  std::string text(200000, 'a');
  text += "@b.co";
  const auto r = find_pattern_matches(PatternKind::email, text);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].start, 0u);
  std::string failing(200000, 'a');
  failing += "@b";
  const auto f = find_pattern_matches(PatternKind::email, failing);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->empty());
  std::string dots = "x@";
  for (int i = 0; i < 50000; ++i) dots += "a.";
  dots += "1";
  const auto d = find_pattern_matches(PatternKind::email, dots);
  ASSERT_TRUE(d) << d.error().message;
}

}  // namespace
}  // namespace velisk
