/*
 * Checks the pass that replaces words, then global values, then detected identifiers in a text.
 * The pass writes its replacements into a span map, appends new entries to the mapping table and
 * adds to the counts; a span claimed earlier in the map refuses later ones that overlap it, which
 * is what gives the steps their priority. The tests also run the pass with a scratch kept between
 * texts, split into finding and issuing, and with a liveness check that can stop it on a long
 * text. Most of them compare the rewritten text or the map together with the table and the counts,
 * since these must agree.
 */
#include "core/engine/free_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/numbering.h"
#include "core/text/case_map.h"

namespace velisk::engine {
namespace {

using config::PatternKind;
using config::PatternRule;
using config::WordRule;

// A fixed seed gives every table here the same starting state, so the results of two tables can be
// compared entry by entry.
Seed test_seed() {
  Seed s;
  s.fill(9);
  return s;
}

// The text is the prefix of the numbered replacement and start its first number; an empty text
// leaves the choice to the detection, as EMAIL_ for e-mail.
PatternRule detect(PatternKind kind, std::string text = "", std::uint64_t start = 1) {
  return PatternRule{kind, true, std::move(text), start};
}

// The order is part of the test data: detections claim spans and take numbers in the order they
// are configured.
std::vector<PatternRule> all_detections() {
  return {detect(PatternKind::email), detect(PatternKind::phoneFr), detect(PatternKind::iban),
          detect(PatternKind::nir),   detect(PatternKind::mac),     detect(PatternKind::ip)};
}

struct Counts {
  std::uint64_t words = 0;
  std::uint64_t global = 0;
  std::uint64_t patterns = 0;
  bool operator==(const Counts&) const = default;
};

// The cases use designated initializers, which must follow the order of the fields here, so moving
// a field means reordering every case that names it. The defaults let a case state only what it is
// about.
struct FreeTextCase {
  const char* name = "";
  std::vector<WordRule> words = {};
  bool ignore_case = false;
  bool normalize = false;
  std::vector<PatternRule> patterns = {};
  // Entries made before the pass, numbered ones through numbering; those of
  // kind num:CLIENT_ are global values.
  std::vector<TableEntry> table = {};
  std::vector<std::pair<std::size_t, std::size_t>> claimed = {};  // spans the caller replaced first, by "[cell]"
  std::string text = {};
  // The whole text after the claimed cells and the pass are both applied, not only the parts the
  // pass changed.
  std::string expected = {};
  Counts counts = {};
  std::vector<TableEntry> added = {};  // entries the pass appends
};

class EngineFreeText : public ::testing::TestWithParam<FreeTextCase> {};

TEST_P(EngineFreeText, ReplacesWordsGlobalValuesThenDetections) {
  const FreeTextCase& c = GetParam();
  config::AnonConfig config;
  config.words = c.words;
  config.words_ignore_case = c.ignore_case;
  config.normalize = c.normalize;
  config.patterns = c.patterns;
  MappingTable table(test_seed());
  for (const TableEntry& e : c.table) {
    if (e.kind.starts_with("num:")) {
      // Numbering hands out the next free number of the prefix, so the entries of a case must be
      // listed in the order of their numbers. The assertion catches a case whose stated
      // replacement is not the one numbering gives. The substr drops the four characters of
      // "num:", leaving the prefix.
      ASSERT_EQ(next_numbered_replacement(table, e.kind.substr(4), 1, e.original, e.original), e.replacement);
      continue;
    }
    // Other kinds are entered by hand, in the group's lookup by value and in the entry list, with
    // the replacement the case states. In existing_word_entry_kept this stores ANCIEN while the
    // rule says VILLE: the text gets VILLE, and no second entry is added for Paris.
    table.group(e.kind).by_value.insert(e.original, e.replacement);
    table.append_entry(e);
  }
  auto words = build_word_matcher(config);
  ASSERT_TRUE(words.ok());
  // The global values are read from the table as it is now, before the pass. Only CLIENT_ numbers
  // are accepted, so Durand numbered NOM_1 stays in the text.
  auto matcher = build_global_matcher(std::move(words).value(), table.entries(), {"num:CLIENT_"});
  ASSERT_TRUE(matcher.ok());

  SpanReplacements map;
  // The claims go in before the pass and are not counted in its statistics. With the span from 0
  // to 6 claimed in "Dupont Dupont", only the second name is left to replace.
  for (const auto& [start, end] : c.claimed) ASSERT_TRUE(map.insert_span(start, end, "[cell]"));
  // Taken after the case's own entries are made, so that the comparison at the end sees only what
  // the pass appended.
  const std::size_t before = table.entries().size();
  ResultStats stats;
  ASSERT_TRUE(replace_free_text(*matcher, c.text, map, table, stats).ok());

  EXPECT_EQ(apply_replacements(map, c.text), c.expected);
  EXPECT_EQ((Counts{stats.words_replaced, stats.global_replaced, stats.patterns_replaced}), c.counts);
  std::vector<TableEntry> added;
  // Entries are compared in the order they were appended, which pins down the order of the steps
  // as well: words come before numbered identifiers.
  for (std::size_t i = before; i < table.entries().size(); ++i) added.push_back(table.entries()[i].to_entry());
  EXPECT_EQ(added, c.added);
}

// Written with its spaces, which belong to the match: the table entry keeps the spaced form.
const std::string kFrIban = "FR76 3000 6000 0112 3456 7890 189";

// In hyphenated_name_longer_wins the words give two entries in text order, P2 before P1, although
// P1 is configured first. In ignore_case_one_entry_as_configured three spellings count as three
// replacements but make one entry, spelled as in the rule. In
// email_default_prefix_shares_the_counter EMAIL_1 is taken already, so the address gets EMAIL_2,
// and its second spelling gets the same number. The entry keeps the spelling met first.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFreeText,
    ::testing::Values(
        FreeTextCase{.name = "decomposed_word_matches_composed_text",
                     .words = {{"e\xcc\x81t\xc3\xa9", "SAISON"}},
                     .text = "Un \xc3\xa9t\xc3\xa9 chaud",
                     .expected = "Un SAISON chaud",
                     .counts = {1, 0, 0},
                     .added = {{"mot", "SAISON", "\xc3\xa9t\xc3\xa9"}}},
        FreeTextCase{.name = "word_inside_a_longer_word_kept",
                     .words = {{"cat", "X"}},
                     .text = "concatenate cat_x",
                     .expected = "concatenate cat_x"},
        // Both words match at one start; the longer is selected and the
        // first name is not also replaced inside it.
        FreeTextCase{.name = "hyphenated_name_longer_wins",
                     .words = {{"Jean", "P1"}, {"Jean-Pierre", "P2"}},
                     .text = "Jean-Pierre et Jean",
                     .expected = "P2 et P1",
                     .counts = {2, 0, 0},
                     .added = {{"mot", "P2", "Jean-Pierre"}, {"mot", "P1", "Jean"}}},
        FreeTextCase{.name = "ignore_case_one_entry_as_configured",
                     .words = {{"Paris", "VILLE"}},
                     .ignore_case = true,
                     .text = "paris, PARIS et Paris",
                     .expected = "VILLE, VILLE et VILLE",
                     .counts = {3, 0, 0},
                     .added = {{"mot", "VILLE", "Paris"}}},
        FreeTextCase{.name = "exact_case_only",
                     .words = {{"Paris", "VILLE"}},
                     .text = "paris Paris",
                     .expected = "paris VILLE",
                     .counts = {1, 0, 0},
                     .added = {{"mot", "VILLE", "Paris"}}},
        // İ lowers to two characters: spans found in the lower-cased copy map back.
        FreeTextCase{.name = "ignore_case_longer_lower_case",
                     .words = {{"\xc4\xb0stanbul", "VILLE"}, {"Ankara", "CAPITALE"}},
                     .ignore_case = true,
                     .text = "\xc4\xb0STANBUL ou ANKARA",
                     .expected = "VILLE ou CAPITALE",
                     .counts = {2, 0, 0},
                     .added = {{"mot", "VILLE", "\xc4\xb0stanbul"}, {"mot", "CAPITALE", "Ankara"}}},
        FreeTextCase{.name = "existing_word_entry_kept",
                     .words = {{"Paris", "VILLE"}},
                     .table = {{"mot", "ANCIEN", "Paris"}},
                     .text = "Paris",
                     .expected = "VILLE",
                     .counts = {1, 0, 0}},
        FreeTextCase{.name = "claimed_cell_not_replaced_again",
                     .words = {{"Dupont", "NOM"}},
                     .claimed = {{0, 6}},
                     .text = "Dupont Dupont",
                     .expected = "[cell] NOM",
                     .counts = {1, 0, 0},
                     .added = {{"mot", "NOM", "Dupont"}}},
        FreeTextCase{.name = "global_values_from_three_characters",
                     .table = {{"num:CLIENT_", "CLIENT_1", "ab"},
                               {"num:CLIENT_", "CLIENT_2", "\xc3\xa9\xc3\xa8\xc3\xa0"},
                               {"num:NOM_", "NOM_1", "Durand"}},
                     .text = "ab \xc3\xa9\xc3\xa8\xc3\xa0 Durand",
                     .expected = "ab CLIENT_2 Durand",
                     .counts = {0, 1, 0}},
        FreeTextCase{.name = "normalize_other_spelling",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", "Blue Lagoon"}},
                     .text = "BLUE LAGOON, Blue Lagoon",
                     .expected = "CLIENT_1, CLIENT_1",
                     .counts = {0, 2, 0}},
        // With normalize, a value is found wherever its key would be the same:
        // any run of white space where it has one, any case.
        FreeTextCase{.name = "normalize_two_spaces_in_the_value",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", "Jean  Dupont"}},
                     .text = "vu Jean Dupont",
                     .expected = "vu CLIENT_1",
                     .counts = {0, 1, 0}},
        FreeTextCase{.name = "normalize_runs_tabs_and_no_break_spaces_in_the_text",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", "Jean Dupont"}},
                     .text = "Jean  Dupont;JEAN\tDUPONT;jean\xc2\xa0\t dupont",
                     .expected = "CLIENT_1;CLIENT_1;CLIENT_1",
                     .counts = {0, 3, 0}},
        FreeTextCase{.name = "normalize_edge_spaces_of_the_value_not_needed",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", " Jean Dupont\t"}},
                     .text = "(Jean Dupont)",
                     .expected = "(CLIENT_1)",
                     .counts = {0, 1, 0}},
        // ΟΔΟΣ, Οδος and οδοσ: the final sigma folds as any sigma.
        FreeTextCase{.name = "normalize_final_sigma",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", "\xce\x9f\xce\x94\xce\x9f\xce\xa3"}},
                     .text = "\xce\x9f\xce\xb4\xce\xbf\xcf\x82, \xce\xbf\xce\xb4\xce\xbf\xcf\x83",
                     .expected = "CLIENT_1, CLIENT_1",
                     .counts = {0, 2, 0}},
        FreeTextCase{.name = "normalize_sharp_s",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1",
                                "Stra\xc3\x9f"
                                "e"},
                               {"num:CLIENT_", "CLIENT_2", "GROSS"}},
                     .text = "STRASSE, strasse, gro\xc3\x9f",
                     .expected = "CLIENT_1, CLIENT_1, CLIENT_2",
                     .counts = {0, 3, 0}},
        FreeTextCase{.name = "normalize_not_inside_a_longer_word",
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", "Jean Dupont"}, {"num:CLIENT_", "CLIENT_2", "Sand"}},
                     .text = "Jean  Duponts xJEAN DUPONT \xc3\x9f"
                             "and",
                     .expected = "Jean  Duponts xJEAN DUPONT \xc3\x9f"
                                 "and"},
        // Words keep their white space; the global values around them do not.
        FreeTextCase{.name = "normalize_words_and_values_together",
                     .words = {{"Le  Mans", "VILLE"}, {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "RUE"}},
                     .ignore_case = true,
                     .normalize = true,
                     .table = {{"num:CLIENT_", "CLIENT_1", "Jean Dupont"}},
                     .text = "LE  MANS le mans \xce\x9f\xce\xb4\xce\xbf\xcf\x82 JEAN  DUPONT",
                     .expected = "VILLE le mans RUE CLIENT_1",
                     .counts = {2, 1, 0},
                     .added = {{"mot", "VILLE", "Le  Mans"}, {"mot", "RUE", "\xce\x9f\xce\x94\xce\x9f\xce\xa3"}}},
        FreeTextCase{.name = "exact_spelling_without_normalize",
                     .table = {{"num:CLIENT_", "CLIENT_1", "Blue Lagoon"}},
                     .text = "BLUE LAGOON, Blue Lagoon",
                     .expected = "BLUE LAGOON, CLIENT_1",
                     .counts = {0, 1, 0}},
        // The value that starts first is selected, the other dropped, even
        // when the selected one is then refused by a claimed cell.
        FreeTextCase{.name = "overlapping_global_values",
                     .table = {{"num:CLIENT_", "CLIENT_1", "Blue Lagoon"}, {"num:CLIENT_", "CLIENT_2", "Lagoon Bay"}},
                     .text = "Blue Lagoon Bay",
                     .expected = "CLIENT_1 Bay",
                     .counts = {0, 1, 0}},
        FreeTextCase{.name = "overlapping_global_values_refused",
                     .table = {{"num:CLIENT_", "CLIENT_1", "Blue Lagoon"}, {"num:CLIENT_", "CLIENT_2", "Lagoon Bay"}},
                     .claimed = {{0, 4}},
                     .text = "Blue Lagoon Bay",
                     .expected = "[cell] Lagoon Bay"},
        // One span claimed by a word and a global value: the word comes first.
        FreeTextCase{.name = "word_before_global_value",
                     .words = {{"Durand", "NOM"}},
                     .table = {{"num:CLIENT_", "CLIENT_1", "Durand"}},
                     .text = "M. Durand",
                     .expected = "M. NOM",
                     .counts = {1, 0, 0},
                     .added = {{"mot", "NOM", "Durand"}}},
        // The word is replaced first; the address overlaps it and gets no number.
        FreeTextCase{.name = "email_holding_a_word",
                     .words = {{"jean", "PRENOM"}},
                     .patterns = {detect(PatternKind::email)},
                     .text = "jean@exemple.fr, paul@exemple.fr",
                     .expected = "PRENOM@exemple.fr, EMAIL_1",
                     .counts = {1, 0, 1},
                     .added = {{"mot", "PRENOM", "jean"}, {"num:EMAIL_", "EMAIL_1", "paul@exemple.fr"}}},
        FreeTextCase{.name = "mac_kept_by_its_generator",
                     .patterns = {detect(PatternKind::mac)},
                     .text = "carte 00:00:00:00:00:00",
                     .expected = "carte 00:00:00:00:00:00"},
        // An empty rule text numbers with EMAIL_, in the counter a column
        // numbering with EMAIL_ already moved on.
        FreeTextCase{.name = "email_default_prefix_shares_the_counter",
                     .patterns = {detect(PatternKind::email, "", 1)},
                     .table = {{"num:EMAIL_", "EMAIL_1", "colonne@exemple.fr"}},
                     .text = "ecrire a Jean.Dupont@Exemple.fr ou jean.dupont@exemple.fr",
                     .expected = "ecrire a EMAIL_2 ou EMAIL_2",
                     .counts = {0, 0, 2},
                     .added = {{"num:EMAIL_", "EMAIL_2", "Jean.Dupont@Exemple.fr"}}},
        FreeTextCase{.name = "detections_in_configured_order",
                     .patterns = {detect(PatternKind::iban, "CB_", 7), detect(PatternKind::phoneFr)},
                     .text = "virement " + kFrIban + ", tel 06 12 34 56 78",
                     .expected = "virement CB_7, tel TEL_1",
                     .counts = {0, 0, 2},
                     .added = {{"num:CB_", "CB_7", kFrIban}, {"num:TEL_", "TEL_1", "06 12 34 56 78"}}},
        FreeTextCase{.name = "nothing_found_nothing_changed",
                     .words = {{"Dupont", "NOM"}},
                     .ignore_case = true,
                     .normalize = true,
                     .patterns = all_detections(),
                     .table = {{"num:CLIENT_", "CLIENT_1", "Blue Lagoon"}},
                     .text = "Rien \xc3\xa0 signaler, tout va bien.",
                     .expected = "Rien \xc3\xa0 signaler, tout va bien."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EngineFreeTextRules, NothingFoundLeavesMapTableAndCountsUnchanged) {
  config::AnonConfig config;
  config.words = {{"Dupont", "NOM"}};
  config.patterns = all_detections();
  auto matcher = build_word_matcher(config);
  ASSERT_TRUE(matcher.ok());
  MappingTable table(test_seed());
  SpanReplacements map;
  ResultStats stats;
  ASSERT_TRUE(replace_free_text(*matcher, "Rien \xc3\xa0 signaler.", map, table, stats).ok());
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(table.entries().size(), 0u);
  // Looking a value up must not create a group as a side effect, so the number of groups is
  // checked as well as the entries.
  EXPECT_EQ(table.group_count(), 0u);
  EXPECT_EQ(stats, ResultStats{});
}

// A pass over many texts keeps its scratch: the keys of the matches and the
// written form of an address are written over the room the texts before
// left, not into new strings for each text.
TEST(EngineFreeTextRules, AScratchKeptFromTextToTextKeepsTheRoomOfKeysAndAddresses) {
  config::AnonConfig config;
  config.patterns = {detect(PatternKind::email), detect(PatternKind::mac)};
  auto matcher = build_word_matcher(config);
  ASSERT_TRUE(matcher.ok());
  MappingTable table(test_seed());
  ResultStats stats;
  // Scratch and issuer live outside the loop and serve both texts, while the map is made anew for
  // each, because its spans are offsets into one text.
  FreeTextScratch scratch;
  TableIssuer issuer(table);
  const char* room_of_key = nullptr;
  const char* room_of_address = nullptr;
  // The second address is shorter than the first, 37 characters after 39, so it fits in the room
  // already allocated. A longer one could force a new allocation and make the pointer checks fail
  // for no fault of the scratch.
  const std::vector<std::string> texts = {"Ecrire a Jeanne.Lamartine-Dupont@exemple-long.fr, poste 00:11:22:33:44:55",
                                          "ou a Marc.Delacroix-Martin@exemple-long.fr, poste 66:77:88:99:aa:bb"};
  for (const std::string& text : texts) {
    SpanReplacements map;
    ASSERT_TRUE(replace_free_text(*matcher, text, map, issuer, stats, scratch).ok()) << text;
    ASSERT_EQ(map.entries().size(), 2u) << text;
    // E-mail is the first rule and a numbered one, so its matches are in the first slot.
    const auto matches = scratch.detections.numbered[0].matches();
    ASSERT_EQ(matches.size(), 1u) << text;
    // The key is the case-folded form of the matched text, which is what lets two spellings of one
    // address share a number.
    EXPECT_EQ(matches[0].key, text::fold_case(text.substr(matches[0].start, matches[0].end - matches[0].start)));
    // The first text has nothing to be compared with; it only records where the buffers are.
    if (room_of_key != nullptr) {
      EXPECT_EQ(matches[0].key.data(), room_of_key);
      EXPECT_EQ(scratch.address_text.data(), room_of_address);
    }
    // Only the addresses of the buffers are kept. The characters behind them are overwritten by
    // the next text, so the pointers are compared and not read.
    room_of_key = matches[0].key.data();
    room_of_address = scratch.address_text.data();
  }
  EXPECT_EQ(stats.patterns_replaced, 4u);
}

// A detection that cannot run to its end fails the pass: the identifiers it
// would have found must not reach the output.
TEST(EngineFreeTextRules, AFailedDetectionFailsThePass) {
  config::AnonConfig config;
  config.patterns = {detect(PatternKind::email)};
  auto matcher = build_word_matcher(config);
  ASSERT_TRUE(matcher.ok());
  MappingTable table(test_seed());
  SpanReplacements map;
  ResultStats stats;
  // A complete address stands before the invalid byte. Finding it is not enough: the pass must
  // report the error, so that a caller does not take the text for fully treated.
  const auto done = replace_free_text(*matcher, "jean@exemple.fr \xff", map, table, stats);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().message, "détection automatique impossible : texte UTF-8 invalide");
}

// Finding reads the text alone; issuing what was found, in one table, does
// what replace_free_text does in another, down to a detection that fails
// after an address was issued.
TEST(EngineFreeTextRules, FindingThenIssuingIsTheWholePass) {
  config::AnonConfig config;
  // MAC is placed first so that on the last text it finishes before e-mail meets the invalid byte,
  // which leaves something issued ahead of the failure.
  config.patterns = {detect(PatternKind::mac),     detect(PatternKind::email, "MAIL_"), detect(PatternKind::ip),
                     detect(PatternKind::phoneFr), detect(PatternKind::iban),           detect(PatternKind::nir)};
  auto matcher = build_word_matcher(config);
  ASSERT_TRUE(matcher.ok());
  const std::vector<std::string> texts = {
      "jean@exemple.fr 00:11:22:33:44:55 10.1.2.3 06 12 34 56 78 FR76 3000 6000 0112 3456 7890 189",
      "fe80::1 et 01:23:45:67:89:ab:cd:ef, 1 85 05 78 006 084 91, jean@exemple.fr", "rien",
      "00:11:22:33:44:55 jean@exemple.fr \xff"};
  // Both tables start from the same seed; otherwise the address pseudonyms could differ even when
  // the two ways of running agree.
  MappingTable whole(test_seed()), split(test_seed());
  ResultStats whole_stats, split_stats;
  TableIssuer issuer(split);
  // Reused for each text, so finds left from an earlier text would show up as a difference in the
  // maps.
  DetectionFinds finds;
  for (const std::string& text : texts) {
    SpanReplacements whole_map, split_map;
    const auto done = replace_free_text(*matcher, text, whole_map, whole, whole_stats);
    // Finding takes neither the table nor the map and returns no status. An error met here is kept
    // in the finds and comes out when they are applied.
    find_detections(*matcher, text, finds);
    const auto applied = apply_detections(*matcher, text, finds, split_map, issuer, split_stats);
    ASSERT_EQ(applied.ok(), done.ok()) << text;
    if (!done.ok()) {
      EXPECT_EQ(applied.error().message, done.error().message);
    }
    // Compared even after a failure: both ways must leave the same replacements behind when they
    // stop.
    EXPECT_EQ(split_map.entries(), whole_map.entries()) << text;
  }
  EXPECT_EQ(split_stats, whole_stats);
  ASSERT_EQ(split.entries().size(), whole.entries().size());
  // Guards against two tables that agree because little was found. The first text holds five
  // identifiers, and the second adds an IPv6 address, an eight-byte MAC and a NIR, which makes
  // eight; the repeated address adds none.
  EXPECT_GE(whole.entries().size(), 8u);
  for (std::size_t i = 0; i < whole.entries().size(); ++i)
    EXPECT_EQ(split.entries()[i].to_entry(), whole.entries()[i].to_entry());
  EXPECT_EQ(finds.found, 1u);  // the last text stops at its e-mail detection
}

// Lets a search run to its end while still taking the path with checks.
struct AlwaysAlive final : Liveness {
  bool alive(std::uint64_t) override { return true; }
};
// Refuses at the first question, so a search ends at its first check, wherever that falls.
struct Stop final : Liveness {
  bool alive(std::uint64_t) override { return false; }
};

struct LongTextSearch {
  config::AnonConfig config;
  // Its entry is made ahead of the search and is left out of the entries reported for the run.
  std::string global_value;  // entered as a CLIENT_ number first, when not empty
};

// The search over `text` in a fresh table, with or without the checks of a long text.
struct LongTextRun {
  SpanReplacements map;
  ResultStats stats;
  std::vector<TableEntry> entries;
  // Starts as a success and is overwritten by the result of the pass.
  Status<FreeTextError> done = ok_unit;
};
LongTextRun search_long_text(const LongTextSearch& search, std::string_view text, Liveness* live) {
  MappingTable table(test_seed());
  if (!search.global_value.empty())
    (void)next_numbered_replacement(table, "CLIENT_", 1, search.global_value, search.global_value);
  auto words = build_word_matcher(search.config);
  // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which a
  // function returning a result does not allow.
  EXPECT_TRUE(words.ok());
  auto matcher = build_global_matcher(std::move(words).value(), table.entries(), {"num:CLIENT_"});
  EXPECT_TRUE(matcher.ok());
  // Counted after the global value has been numbered, so only entries made by the search itself
  // are returned.
  const std::size_t before = table.entries().size();
  LongTextRun run;
  FreeTextScratch scratch;
  // A null pointer means no checks, and the text is then searched in one piece. This is the single
  // difference between the two kinds of run compared below.
  scratch.live = live;
  scratch.live_base = 1000;
  TableIssuer issuer(table);
  run.done = replace_free_text(*matcher, text, run.map, issuer, run.stats, scratch);
  for (std::size_t i = before; i < table.entries().size(); ++i) run.entries.push_back(table.entries()[i].to_entry());
  return run;
}

// A long text is searched in windows when it is checked as it goes: what is
// found is what one search of the whole text finds, matches across the
// windows' edges included.
TEST(EngineFreeTextRules, ALongTextCheckedAsItGoesFindsWhatOneSearchFinds) {
  LongTextSearch search;
  search.config.words = {{"Dupont", "NOM"}, {"jean", "PRENOM"}};
  search.config.words_ignore_case = true;
  search.config.normalize = true;
  search.config.patterns = all_detections();
  search.global_value = "Marie-Claire Lefebvre-Durand";
  const std::vector<std::string> items = {"Dupont",
                                          "JEAN",
                                          search.global_value,
                                          "MARIE-CLAIRE lefebvre-Durand",
                                          "jean.dupont@exemple.fr",
                                          "06 12 34 56 78",
                                          kFrIban,
                                          "1 85 05 78 006 084 91",
                                          "10.1.2.3",
                                          "00:11:22:33:44:55",
                                          "fe80::1"};
  // The generator is seeded with a constant and mt19937's output is fixed by the standard, so the
  // text is the same in each run and a failure can be reproduced.
  std::mt19937 random(7);
  std::string text;
  // Single spaces, so that the searched copy keeps the text's offsets, and
  // the longest value placed around each window's edge: ending one byte past
  // it, at it, one byte before it, across it.
  constexpr std::size_t kEdge = std::size_t{4} << 20;
  const std::size_t longest = search.global_value.size();
  // One shift for each of the four edges, measured back from the edge to the start of the value.
  // The value is 28 bytes long: with a shift of 27 at the first edge, 4194304, it starts at
  // 4194277 and ends just before 4194305, one byte past the edge.
  const std::size_t shifts[] = {longest - 1, longest, longest + 1, longest / 2};
  std::size_t edge = kEdge;
  // Runs until the values at 4, 8, 12 and 16 MiB are placed. The edge moves on after each, so the
  // index into shifts stays between 0 and 3.
  while (edge <= 4 * kEdge) {
    // One round adds at most 46 bytes: 6 before, 33 for the IBAN and 7 after. Testing from 100
    // bytes ahead thus leaves at least 54 bytes before the edge, more than the shift of 29 and the
    // space need. Without that margin the unsigned subtraction below could wrap around and ask for
    // a huge filler.
    if (text.size() + 100 > edge) {
      // The dots fill the gap up to one byte before the value, and the space after them is that
      // byte; it also keeps the value from touching the filler.
      text.append(edge - shifts[edge / kEdge - 1] - 1 - text.size(), '.');
      text += ' ';
      text += search.global_value;
      text += ' ';
      edge += kEdge;
    }
    text += random() % 2 ? "lorem " : "et ";
    text += items[random() % items.size()];
    text += random() % 2 ? " ipsum " : ", ";
  }
  AlwaysAlive alive;
  const LongTextRun whole = search_long_text(search, text, nullptr);
  const LongTextRun checked = search_long_text(search, text, &alive);
  ASSERT_TRUE(whole.done.ok());
  ASSERT_TRUE(checked.done.ok());
  // The run without checks is the reference. A match lost at an edge, or reported by two windows,
  // would make the maps or the counts differ.
  EXPECT_EQ(checked.map.entries(), whole.map.entries());
  EXPECT_EQ(checked.stats, whole.stats);
  EXPECT_EQ(checked.entries, whole.entries);
  // Makes sure the comparison covers many matches and does not succeed on two nearly empty
  // results.
  EXPECT_GT(whole.stats.global_replaced, 1000u);
}

// Each search of a long text hears a stop before its end: it fails as
// cancelled, far short of the matches it holds.
TEST(EngineFreeTextRules, EachSearchOfALongTextStopsWhenTold) {
  struct Row {
    const char* name;
    std::vector<WordRule> words;
    std::vector<PatternRule> patterns;
    std::string global_value;
    // Holds exactly one thing to find, so the number of copies is also the number of replacements
    // expected. Each row sets up a single kind of search, so a search that ignores the stop cannot
    // hide behind another.
    std::string unit;
  };
  const std::vector<Row> rows = {
      {"word", {{"Dupont", "NOM"}}, {}, "", "M. Dupont, "},
      {"global value", {}, {}, "Lefebvre", "Mme Lefebvre, "},
      {"email", {}, {detect(PatternKind::email)}, "", "a@exemple.fr "},
      {"phone", {}, {detect(PatternKind::phoneFr)}, "", "06 12 34 56 78, "},
      {"iban", {}, {detect(PatternKind::iban)}, "", kFrIban + ", "},
      {"nir", {}, {detect(PatternKind::nir)}, "", "1 85 05 78 006 084 91, "},
      {"mac", {}, {detect(PatternKind::mac)}, "", "00:11:22:33:44:55 "},
      {"ip", {}, {detect(PatternKind::ip)}, "", "10.1.2.3 "},
  };
  for (const Row& row : rows) {
    LongTextSearch search;
    search.config.words = row.words;
    search.config.patterns = row.patterns;
    search.global_value = row.global_value;
    std::string text;
    // Counts the copies needed to reach 2 MiB. For the e-mail row, at 13 bytes a copy, that is
    // 161320.
    std::size_t units = 0;
    while (text.size() < 2 * (std::size_t{1} << 20)) text += row.unit, ++units;
    Stop stop;
    AlwaysAlive alive;
    // First shows that the text can be searched to its end and yields one replacement for each
    // copy. Without this, a low count after the stop would prove nothing.
    ASSERT_EQ(search_long_text(search, text, &alive).map.size(), units) << row.name;
    const LongTextRun stopped = search_long_text(search, text, &stop);
    ASSERT_FALSE(stopped.done.ok()) << row.name;
    // The error has to be marked as a cancellation, which sets it apart from a detection that
    // failed on its own.
    EXPECT_TRUE(stopped.done.error().cancelled) << row.name;
    // Some replacements may be in the map already when the stop is heard, so it need not be empty;
    // it must hold less than half of the whole.
    EXPECT_LT(stopped.map.size(), units / 2) << row.name;
  }
}

// Two detections that find one identifier, or a piece of it, never cut it:
// the whole identifier gets one replacement, whatever the configured order.
TEST(EngineFreeTextRules, OverlappingDetectionsReplaceTheIdentifierWhole) {
  struct Row {
    std::string text;
    // An address pseudonym has no fixed beginning to compare with, so for those rows the test
    // checks the span, the count and the absence of a phone number.
    std::string prefix;  // of the replacement; empty for an address pseudonym
  };
  // Several of these contain something another detection could take. The MAC 01-30-49-31-15-BD
  // begins with ten digits in pairs, and 01 30 49 31 15 is a phone number in its own right. If the
  // phone detection kept its piece, the last pair would be left in the text.
  const std::vector<Row> rows = {
      {"DE89 3704 0044 0532 0130 00", "IBAN_"},
      {"DE89-3704-0044-0532-0130-00", "IBAN_"},
      {"de89 3704 0044 0532 0130 00", "IBAN_"},
      {"DE89370400440532013000", "IBAN_"},
      {"NL91 ABNA 0417 1643 00", "IBAN_"},
      {"nl91-abna-0417-1643-00", "IBAN_"},
      {"FR05 0434 5664 95U4 11PD IZP7 B52", "IBAN_"},
      {"fr05 0434 5664 95u4 11pd izp7 b52", "IBAN_"},
      {"GB82 WEST 1234 5698 7654 32", "IBAN_"},
      {"ES91 2100 0418 4502 0005 1332", "IBAN_"},
      {"IT60 X054 2811 1010 0000 0123 456", "IBAN_"},
      {"01-30-49-31-15-BD", ""},
      {"01-30-49-31-15-bd", ""},
      {"06-12-34-56-78-9a", ""},
      {"06-12-34-56-78-9a-bc-de", ""},
  };
  // Phone first, as the defaults run them, and phone last.
  std::vector<PatternRule> reversed = all_detections();
  std::reverse(reversed.begin(), reversed.end());
  for (const std::vector<PatternRule>& patterns : {all_detections(), reversed}) {
    config::AnonConfig config;
    config.patterns = patterns;
    auto matcher = build_word_matcher(config);
    ASSERT_TRUE(matcher.ok());
    for (const Row& row : rows) {
      // A new table for each row restarts the numbering and lets the entry count below speak for
      // this row alone.
      MappingTable table(test_seed());
      SpanReplacements map;
      ResultStats stats;
      // The words around the identifier give it clear limits, and they must stay outside the
      // replaced span.
      const std::string text = "compte " + row.text + ", merci";
      ASSERT_TRUE(replace_free_text(*matcher, text, map, table, stats).ok()) << row.text;
      // Two entries would mean the identifier was cut and its pieces replaced separately. The
      // assertion also protects the access to the first entry below.
      ASSERT_EQ(map.entries().size(), 1u) << row.text << " -> " << apply_replacements(map, text);
      const SpanEntry& e = map.entries()[0];
      EXPECT_EQ(text.substr(e.first.start, e.first.end - e.first.start), row.text);
      if (!row.prefix.empty()) {
        EXPECT_TRUE(e.second.starts_with(row.prefix)) << e.second;
      }
      EXPECT_EQ(e.second.find("TEL_"), std::string_view::npos) << row.text << " -> " << e.second;
      if (!row.prefix.empty()) {
        // The detection that lost the overlap must leave nothing in the table. Otherwise a number
        // would be used up for a phone that does not appear in the result.
        EXPECT_EQ(table.entries().size(), 1u) << row.text;
      }
      // Counts replacements made, so a match that was found and then dropped is not included.
      EXPECT_EQ(stats.patterns_replaced, 1u) << row.text;
    }
  }
}

// Matches that overlap nothing are claimed and numbered as before: in the
// configured order, each detection's matches in text order.
TEST(EngineFreeTextRules, DetectionsThatDoNotOverlapKeepTheirNumbering) {
  config::AnonConfig config;
  config.patterns = all_detections();
  auto matcher = build_word_matcher(config);
  ASSERT_TRUE(matcher.ok());
  MappingTable table(test_seed());
  SpanReplacements map;
  ResultStats stats;
  // The order in the text differs from the configured order on purpose: the IBAN comes first here
  // but is the third detection to run, after e-mail and phone.
  const std::string text =
      "GB82 WEST 1234 5698 7654 32 ou 06 12 34 56 78, 01 30 49 31 15, a@b.fr, 01:30:49:31:15:bd, " + kFrIban;
  ASSERT_TRUE(replace_free_text(*matcher, text, map, table, stats).ok());
  const std::string written = apply_replacements(map, text);
  // Each prefix has its own counter, so the first IBAN is number 1 even though other identifiers
  // were numbered before it.
  EXPECT_TRUE(written.starts_with("IBAN_1 ou TEL_1, TEL_2, EMAIL_1, ")) << written;
  EXPECT_TRUE(written.ends_with(", IBAN_2")) << written;
  // The pseudonym itself is not spelled out; it is enough that the original address is gone.
  EXPECT_EQ(written.find("01:30:49:31:15:bd"), std::string::npos) << written;
  std::vector<std::string> order;
  for (const auto& e : table.entries()) order.push_back(std::string(e.to_entry().replacement));
  order.resize(5);  // the MAC's pseudonym after them
  // The entries follow the order of the detections, then the order of the text within each. TEL_1
  // and TEL_2 come before IBAN_1, although that IBAN stands ahead of both phones.
  EXPECT_EQ(order, (std::vector<std::string>{"EMAIL_1", "TEL_1", "TEL_2", "IBAN_1", "IBAN_2"}));
}

}  // namespace
}  // namespace velisk::engine
