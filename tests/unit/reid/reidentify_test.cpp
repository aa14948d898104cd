/*
 * Checks how reidentify puts originals back in place of their replacements, and what it reports
 * about the tokens it leaves alone. A list of cases drives one parameterised test: each case holds
 * entries, an input text and the expected result, and its text is restored once from the plain
 * entry list and once from a MappingTable filled with the same entries. Because the expected
 * result carries the count and the report lists as well as the text, a stray report fails a case
 * just as a wrong text does. A separate test moves a MAC without separators through a text to vary
 * where it begins.
 */
#include "core/reid/reidentify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::reid {
namespace {

using Entries = std::vector<TableEntry>;
using Unknown = std::vector<std::string>;
using Near = std::vector<NearMatch>;
using Ambiguous = std::vector<AmbiguousReplacement>;

// The smallest table with a numbered token: the kind with its prefix, the replacement as written
// in the text, then the original it stands for. Restoring swaps CLIENT_1 for Lyon.
const Entries kClient = {{"num:CLIENT_", "CLIENT_1", "Lyon"}};

// An aggregate filled by position in the cases below, so a change in the order of its fields
// changes what each case means.
struct RestoreCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and use only
  // ASCII letters, digits and underscores.
  const char* name;
  // May repeat an entry or give one replacement two originals. A plain repeat still restores,
  // while two different originals hold the token back and list both.
  Entries entries;
  std::string text;
  // In order: the text, the number of tokens restored, then the unknown tokens, the near misses as
  // found text and replacement, and the ambiguous ones as replacement and original. Lists left out
  // are empty, so {"voir Lyon.", 1} also demands that nothing is reported.
  ReidentifyResult expected;
};

class Reidentify : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Reidentify, RestoresAndReports) {
  const RestoreCase& c = GetParam();
  EXPECT_EQ(reidentify(c.text, c.entries), c.expected);
  // The table's own entries give the same answer as a list of them.
  MappingTable table(Seed{});
  // Entries go in ready-made and in the order of the case, without any mapping, so repeats and
  // contradictions are put to the table as well.
  for (const auto& e : c.entries) table.append_entry(e);
  EXPECT_EQ(reidentify(c.text, table.entries()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reidentify,
    ::testing::Values(
        RestoreCase{"numbered_token", kClient, "voir CLIENT_1.", {"voir Lyon.", 1}},
        RestoreCase{
            "every_occurrence_counts", kClient, "CLIENT_1, CLIENT_1 et (CLIENT_1)", {"Lyon, Lyon et (Lyon)", 3}},
        RestoreCase{"numbered_token_in_lower_case", kClient, "client_1 !", {"Lyon !", 1}},
        // A lower-casing with the final-sigma rule, or ß for SS: the same token once folded.
        RestoreCase{"numbered_token_in_folded_case",
                    {{"num:\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3_", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3_1", "Lyon"},
                     {"num:STRASSE_", "STRASSE_1", "Nice"}},
                    "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82_1 et Stra\xC3\x9F"
                    "e_1",
                    {"Lyon et Nice", 2}},
        RestoreCase{"other_separators_are_near_misses",
                    kClient,
                    "CLIENT-1 ou client 1",
                    {"CLIENT-1 ou client 1", 0, {}, Near{{"CLIENT-1", "CLIENT_1"}, {"client 1", "CLIENT_1"}}}},
        RestoreCase{"unknown_token_listed_once",
                    kClient,
                    "CLIENT_99 puis CLIENT_99",
                    {"CLIENT_99 puis CLIENT_99", 0, Unknown{"CLIENT_99"}}},
        RestoreCase{"token_inside_a_longer_one", kClient, "CLIENT_12", {"CLIENT_12", 0, Unknown{"CLIENT_12"}}},
        RestoreCase{"markdown_escape_is_covered", kClient, "a CLIENT\\_1 b", {"a Lyon b", 1}},
        RestoreCase{"json_escapes_are_covered", {{"mot", "NOM/AB\"C", "Jean"}}, "x NOM\\/AB\\\"C y", {"x Jean y", 1}},
        RestoreCase{"other_backslashes_stay", kClient, "\\n CLIENT_1 \\", {"\\n Lyon \\", 1}},
        RestoreCase{"glued_letter_is_nothing", kClient, "xCLIENT_1 CLIENT_1_x", {"xCLIENT_1 CLIENT_1_x", 0}},
        RestoreCase{"underscores_are_looked_through", kClient, "_CLIENT_1_ CLIENT_1_ x", {"_Lyon_ Lyon_ x", 2}},
        RestoreCase{"word_in_other_case_is_a_near_miss",
                    {{"mot", "NOM_AB", "Jean"}},
                    "nom_ab NOM_AB",
                    {"nom_ab Jean", 1, {}, Near{{"nom_ab", "NOM_AB"}}}},
        RestoreCase{
            "word_inside_a_longer_word", {{"mot", "NOM_AB", "Jean"}}, "NOM_ABC xNOM_AB", {"NOM_ABC xNOM_AB", 0}},
        RestoreCase{"replacements_differing_in_case",
                    {{"mot", "Alpha1", "A"}, {"mot", "ALPHA1", "B"}},
                    "Alpha1 ALPHA1 alpha1",
                    {"A B alpha1", 2}},
        RestoreCase{"short_replacements_are_ambiguous",
                    {{"mot", "ABC", "Xavier"}, {"rand:chiffres", "1234", "5678"}, {"rand:chiffres", "12a45", "Ok"}},
                    "ABC 1234 ABCD x1234 12a45",
                    {"ABC 1234 ABCD x1234 Ok", 1, {}, {}, Ambiguous{{"1234", "5678"}, {"ABC", "Xavier"}}}},
        RestoreCase{"short_numbered_token_is_not_unknown",
                    {{"num:C_", "C_1", "Nice"}},
                    "C_1 et C_2",
                    {"C_1 et C_2", 0, Unknown{"C_2"}, {}, Ambiguous{{"C_1", "Nice"}}}},
        RestoreCase{"strict_prefix_is_case_sensitive",
                    {{"num:IP_", "IP_3", "Zoé"}},
                    "IP_3 ip_3 IP_4 ip_4",
                    {"Zoé Zoé IP_4 ip_4", 2, Unknown{"IP_4"}}},
        RestoreCase{"loose_prefix_pattern",
                    {{"num:E-MAIL", "E-MAIL12", "a@b.fr"}},
                    "E-MAIL12, e mail 12, E.MAIL 7",
                    {"a@b.fr, e mail 12, E.MAIL 7", 1, Unknown{"E.MAIL 7"}, Near{{"e mail 12", "E-MAIL12"}}}},
        RestoreCase{"loose_separators_are_unicode_white_space",
                    kClient,
                    "client\u00a01, CLIENT\u20091, client\u00852, client\u200b1",
                    {"client\u00a01, CLIENT\u20091, client\u00852, client\u200b1", 0, Unknown{"client\u00852"},
                     Near{{"CLIENT\u20091", "CLIENT_1"}, {"client\u00a01", "CLIENT_1"}}}},
        RestoreCase{"mac_in_every_spelling",
                    {{"mac", "02:00:00:AA:BB:CC", "00:11:22:33:44:55"}},
                    "02-00-00-aa-bb-cc 0200.00AA.BBCC 020000aabbcc 02:00:00:AA:BB:CD",
                    {"00:11:22:33:44:55 00:11:22:33:44:55 00:11:22:33:44:55 02:00:00:AA:BB:CD", 3}},
        RestoreCase{"ipv6_compressed_or_not",
                    {{"ip", "fd00::1", "2001:db8::5"}, {"ip", "010.1.1.1", "bad"}},
                    "FD00:0:0:0:0:0:0:1 fd00::1 10.1.1.1",
                    {"2001:db8::5 2001:db8::5 10.1.1.1", 2}},
        RestoreCase{"address_wins_over_a_literal",
                    {{"ip", "10.0.0.1", "192.168.1.1"}, {"mot", "SRV 10.0", "Orion"}},
                    "SRV 10.0.0.1",
                    {"SRV 192.168.1.1", 1}},
        RestoreCase{"lists_in_byte_order",
                    kClient,
                    "CLIENT_7 CLIENT_10 CLIENT_7",
                    {"CLIENT_7 CLIENT_10 CLIENT_7", 0, Unknown{"CLIENT_10", "CLIENT_7"}}},
        RestoreCase{"leftmost_longest",
                    {{"num:CLIENT_", "CLIENT_1", "Lyon"}, {"num:CLIENT_", "CLIENT_12", "Caen"}},
                    "CLIENT_12 CLIENT_1",
                    {"Caen Lyon", 2}},
        RestoreCase{"empty_table", {}, "CLIENT_1", {"CLIENT_1", 0}}, RestoreCase{"empty_text", kClient, "", {"", 0}},
        RestoreCase{"empty_replacement_takes_no_part", {{"mot", "", "rien"}}, "abc", {"abc", 0}},
        // Two originals behind one replacement: restoring either would be a
        // guess, so neither is, and both are listed.
        RestoreCase{
            "one_word_replacement_for_two_originals",
            {{"mot", "NOM_AB", "Paul"}, {"mot", "NOM_AB", "Pierre"}},
            "NOM_AB nom_ab",
            {"NOM_AB nom_ab", 0, {}, Near{{"nom_ab", "NOM_AB"}}, Ambiguous{{"NOM_AB", "Paul"}, {"NOM_AB", "Pierre"}}}},
        RestoreCase{"one_token_for_two_originals",
                    {{"num:CLIENT_", "CLIENT_5", "Lyon"},
                     {"num:CLIENT_", "CLIENT_5", "Nice"},
                     {"num:CLIENT_", "CLIENT_5", "Lyon"}},
                    "CLIENT_5 client_5 CLIENT\\_5",
                    {"CLIENT_5 client_5 CLIENT\\_5", 0, {}, {}, Ambiguous{{"CLIENT_5", "Lyon"}, {"CLIENT_5", "Nice"}}}},
        RestoreCase{
            "one_mac_for_two_originals",
            {{"mac", "02:00:00:00:00:01", "AA:AA:AA:AA:AA:AA"}, {"mac", "02:00:00:00:00:01", "BB:BB:BB:BB:BB:BB"}},
            "02:00:00:00:00:01",
            {"02:00:00:00:00:01",
             0,
             {},
             {},
             Ambiguous{{"02:00:00:00:00:01", "AA:AA:AA:AA:AA:AA"}, {"02:00:00:00:00:01", "BB:BB:BB:BB:BB:BB"}}}},
        // A duplicate entry with the same original is no ambiguity.
        RestoreCase{"repeated_entry", {{"mot", "NOM_AB", "Paul"}, {"mot", "NOM_AB", "Paul"}}, "NOM_AB", {"Paul", 1}},
        // What is restored is never read: markup, escapes and patterns go in as they are.
        RestoreCase{"originals_are_inserted_as_they_are",
                    {{"mot", "NOM_AB", "<b>\\1 $1 %s {0}</b>\\_"}, {"num:CLIENT_", "CLIENT_1", "CLIENT_2"}},
                    "NOM_AB CLIENT_1",
                    {"<b>\\1 $1 %s {0}</b>\\_ CLIENT_2", 2}},
        RestoreCase{"non_ascii_around_and_inside",
                    {{"mot", "ÉCOLE_1", "Jaurès"}, {"num:CLIENT_", "CLIENT_1", "Lyon"}},
                    "İ école_1 ÉCOLE_1 ΣCLIENT_1 «CLIENT_1»",
                    {"İ école_1 Jaurès ΣCLIENT_1 «Lyon»", 2, {}, Near{{"école_1", "ÉCOLE_1"}}}},
        RestoreCase{"damaged_text_reads_as_replacement_characters", kClient, "CLIENT_1 \xff", {"Lyon \xEF\xBF\xBD", 1}},
        // A token is in one list at most: held back as standing for two
        // values, it is not also unknown under a prefix that reads it.
        RestoreCase{"ambiguous_token_is_not_also_unknown",
                    {{"num:NOM", "NOM_1", "Carole"}, {"num:NOM_", "NOM_1", "Alice"}, {"num:NOM_", "NOM_2", "Bob"}},
                    "NOM_1 NOM_2 NOM_3",
                    {"NOM_1 Bob NOM_3", 1, Unknown{"NOM_3"}, {}, Ambiguous{{"NOM_1", "Alice"}, {"NOM_1", "Carole"}}}},
        RestoreCase{"ambiguous_token_in_another_case_is_not_also_unknown",
                    {{"num:NOM", "NOM_1", "Carole"}, {"num:NOM_", "NOM_1", "Alice"}},
                    "nom_1",
                    {"nom_1", 0, {}, {}, Ambiguous{{"NOM_1", "Alice"}, {"NOM_1", "Carole"}}}},
        // A near miss under one prefix is not unknown under another.
        RestoreCase{"near_miss_is_not_also_unknown",
                    {{"num:NOM_", "NOM_1", "Alice"}, {"num:NOM", "NOM7", "Zoe"}},
                    "nom 1",
                    {"nom 1", 0, {}, Near{{"nom 1", "NOM_1"}}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velisk::reid

namespace velisk::reid {
namespace {

// Bare MACs are looked for through every twelfth byte: one must be found
// wherever it starts, and a longer run of hex digits is none.
TEST(ReidentifyBareMac, FoundAtEveryOffset) {
  const std::vector<TableEntry> entries = {{"mac", "02:00:00:AA:BB:CC", "00:11:22:33:44:55"}};
  // The first MAC starts at byte lead + 1, so the starts run from 1 to 30 and cover every
  // remainder modulo 12 more than once. With lead 12 it fills bytes 13 to 24, and byte 24 is the
  // only multiple of twelve inside it.
  for (std::size_t lead = 0; lead < 30; ++lead) {
    // The letter x is no hex digit and the space ends the word, so the padding shifts the MAC
    // without lengthening its run of digits.
    const std::string pad = std::string(lead, 'x') + " ";
    // Only the first run has exactly twelve digits. The next two have thirteen, one with a digit
    // too many at the end and one at the front, so each contains the full MAC and must still be
    // left alone. The text ends in a run that is too short.
    const std::string text = pad + "020000aabbcc " + pad + "020000AABBCCD 0020000aabbcc ab";
    const ReidentifyResult r = reidentify(text, entries);
    EXPECT_EQ(r.text, pad + "00:11:22:33:44:55 " + pad + "020000AABBCCD 0020000aabbcc ab") << lead;
    // Checks that the longer runs added nothing to the count. EXPECT rather than ASSERT lets the
    // loop go on, so a failure shows every offset concerned.
    EXPECT_EQ(r.replaced, 1u) << lead;
  }
}

}  // namespace
}  // namespace velisk::reid
