/*
 * Checks how the searches for free text are prepared, before any text is rewritten. A
 * configuration is first turned into a matcher holding the word search and the enabled detections;
 * that matcher is then moved into a second step, which adds a search for values taken from the
 * mapping table. Each search pairs an automaton with a list indexed by pattern number, so the
 * tests compare the list and also run the automaton on a small text. Limits on the automaton's
 * size must surface as errors.
 */
#include "core/engine/free_text_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::engine {
namespace {

using config::PatternKind;
using config::PatternRule;
using config::WordRule;

Seed test_seed() {
  Seed s;
  s.fill(5);
  return s;
}

// The pattern numbers the search finds, in the order it reports them.
std::vector<std::uint32_t> found(const search::LiteralAutomaton& a, std::string_view text) {
  std::vector<std::uint32_t> out;
  a.for_each_match(text, [&out](const search::LiteralMatch& m) { out.push_back(m.pattern); });
  return out;
}

struct WordCase {
  const char* name;
  std::vector<WordRule> words;
  bool ignore_case;
  // The position of a pair is the pattern number the automaton reports, so the order here ties in
  // with the numbers expected in found.
  std::vector<WordPair> pairs;  // none: no word search
  // Handed to the automaton as it stands, with no folding on the way, so the cases that ignore
  // case must give it already case-folded.
  std::string text;
  std::vector<std::uint32_t> found;
};

class EngineWordMatcher : public ::testing::TestWithParam<WordCase> {};

TEST_P(EngineWordMatcher, KeepsTrimmedComposedWordsAndSearchesThem) {
  const WordCase& c = GetParam();
  config::AnonConfig config;
  config.words = c.words;
  config.words_ignore_case = c.ignore_case;
  auto built = build_word_matcher(config);
  ASSERT_TRUE(built.ok()) << built.error().message;
  EXPECT_EQ(built->ignore_case, c.ignore_case);
  EXPECT_FALSE(built->global_search);
  // When no word is left after trimming there must be no search at all, rather than one with an
  // empty pattern. As the configuration has no detections either, the matcher reports that it
  // holds nothing.
  if (c.pairs.empty()) {
    EXPECT_FALSE(built->word_search);
    EXPECT_FALSE(built->holds_anything());
    return;
  }
  ASSERT_TRUE(built->word_search);
  // The pairs keep the word as configured, trimmed and composed, even when case is ignored; the
  // folded form goes into the automaton alone. PARIS therefore stays PARIS here while the search
  // finds paris.
  EXPECT_EQ(built->word_search->pairs, c.pairs);
  // Repeated words are both reported, so Jean listed twice gives 0 and 1 for one place in the
  // text; choosing between them is not the automaton's work.
  EXPECT_EQ(found(built->word_search->automaton, c.text), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineWordMatcher,
    ::testing::Values(WordCase{"empty_and_blank_words", {{"", "X"}, {" \t\xc2\xa0", "Y"}}, false, {}, "", {}},
                      WordCase{"trimmed_word_replacement_kept",
                               {{"\xe2\x80\x83 Paris \n", " VILLE "}},
                               false,
                               {{"Paris", " VILLE "}},
                               "Paris",
                               {0}},
                      // e followed by U+0301 is searched as U+00E9, the form of loaded documents.
                      WordCase{"decomposed_accent_composed",
                               {{"e\xcc\x81t\xc3\xa9", "SAISON"}},
                               false,
                               {{"\xc3\xa9t\xc3\xa9", "SAISON"}},
                               "l'\xc3\xa9t\xc3\xa9",
                               {0}},
                      WordCase{"exact_case_only", {{"Paris", "V"}}, false, {{"Paris", "V"}}, "paris PARIS Paris", {0}},
                      WordCase{"ignore_case_lowers_the_word", {{"PARIS", "V"}}, true, {{"PARIS", "V"}}, "paris", {0}},
                      // Searched case-folded, as the text is: ß as ss, every sigma as σ.
                      WordCase{"ignore_case_folds_the_word",
                               {{"Stra\xc3\x9f"
                                 "e",
                                 "V"},
                                {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "W"}},
                               true,
                               {{"Stra\xc3\x9f"
                                 "e",
                                 "V"},
                                {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "W"}},
                               "strasse \xce\xbf\xce\xb4\xce\xbf\xcf\x83",
                               {0, 1}},
                      WordCase{"repeated_words_kept_apart",
                               {{"Jean", "A"}, {"Jean", "B"}},
                               false,
                               {{"Jean", "A"}, {"Jean", "B"}},
                               "Jean",
                               {0, 1}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EngineWordMatcherRules, KeepsTheEnabledDetectionsInOrder) {
  config::AnonConfig config;
  config.normalize = true;
  config.patterns = {PatternRule{PatternKind::ip, true, "", 1}, PatternRule{PatternKind::email, false, "", 1},
                     PatternRule{PatternKind::iban, true, "CB_", 3}};
  auto built = build_word_matcher(config);
  ASSERT_TRUE(built.ok());
  // The disabled e-mail rule is dropped and the other two keep their relative order, prefix and
  // start number.
  EXPECT_EQ(built->patterns, (std::vector<PatternRule>{config.patterns[0], config.patterns[2]}));
  EXPECT_TRUE(built->normalize);
  EXPECT_TRUE(built->holds_anything());
}

// A word list that cannot be searched fails the run instead of letting the
// words through unreplaced.
TEST(EngineWordMatcherRules, AListTheSearchCannotHoldIsAnError) {
  config::AnonConfig config;
  config.words = {{"Dupont", "NOM"}};
  // Finding the six letters of Dupont takes more than three states, so this limit makes the build
  // fail without needing a huge list.
  auto built = build_word_matcher(config, {.max_states = 3});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message, "liste de mots impossible à préparer : liste trop grande pour la recherche");
}

struct GlobalCase {
  const char* name;
  bool normalize;
  std::vector<TableEntry> entries;
  // Only entries of these kinds may become values to search, so an empty set gives no search
  // however many entries the table has.
  EntryKinds kinds;
  std::vector<std::pair<std::string, std::string>>
      replacements;  // key and replacement by pattern; none: no global search
  std::string text;
  // Counts matches, not values: in exact_two_keys two values are searched, but only the spelling
  // Blue Lagoon occurs in the text.
  std::uint32_t found;  // matches of the search in the text
};

class EngineGlobalMatcher : public ::testing::TestWithParam<GlobalCase> {};

TEST_P(EngineGlobalMatcher, TakesQualifyingValuesFirstKeyFirst) {
  const GlobalCase& c = GetParam();
  MappingTable table(test_seed());
  // The order of insertion matters, because the first entry giving a key fixes its replacement.
  for (const TableEntry& e : c.entries) table.append_entry(e);
  config::AnonConfig config;
  config.normalize = c.normalize;
  auto words = build_word_matcher(config);
  ASSERT_TRUE(words.ok());
  // The word matcher is moved in and comes back extended; words must not be used after this line.
  auto built = build_global_matcher(std::move(words).value(), table.entries(), c.kinds);
  ASSERT_TRUE(built.ok()) << built.error().message;
  if (c.replacements.empty()) {
    EXPECT_FALSE(built->global_search);
    return;
  }
  ASSERT_TRUE(built->global_search);
  std::vector<std::pair<std::string, std::string>> values;
  // The key is what the automaton searches: the original itself in exact mode, and its folded form
  // with white space trimmed and collapsed under normalize. Two spellings of Blue Lagoon thus make
  // one value under normalize and two without it.
  for (const GlobalValue& v : built->global_search->values) values.emplace_back(v.key, v.replacement);
  EXPECT_EQ(values, c.replacements);
  EXPECT_EQ(found(built->global_search->automaton, c.text).size(), c.found);
}

const EntryKinds kClients = {"num:CLIENT_"};

// Length is judged in characters after trimming, with three as the minimum: "  ab \t" is five
// characters long but leaves two and is refused, while three accented letters pass. In
// repeated_original_first_wins Durand is entered under two accepted kinds, and the earlier entry's
// 4821 is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineGlobalMatcher,
    ::testing::Values(
        GlobalCase{"two_characters_never",
                   false,
                   {{"num:CLIENT_", "C1", "ab"}, {"num:CLIENT_", "C2", "  ab \t"}},
                   kClients,
                   {},
                   "",
                   0},
        // Three accented letters are six bytes and three characters.
        GlobalCase{"three_characters_qualify",
                   false,
                   {{"num:CLIENT_", "C1", "abc"}, {"num:CLIENT_", "C2", "\xc3\xa9\xc3\xa8\xc3\xa0"}},
                   kClients,
                   {{"abc", "C1"}, {"\xc3\xa9\xc3\xa8\xc3\xa0", "C2"}},
                   "abc \xc3\xa9\xc3\xa8\xc3\xa0",
                   2},
        GlobalCase{"other_kinds_skipped",
                   false,
                   {{"mot", "M", "Dupont"}, {"ip", "10.0.0.9", "10.0.0.1"}, {"num:CLIENT_", "C1", "Durand"}},
                   kClients,
                   {{"Durand", "C1"}},
                   "Dupont Durand 10.0.0.1",
                   1},
        GlobalCase{"no_kinds_no_values", false, {{"num:CLIENT_", "C1", "Durand"}}, {}, {}, "", 0},
        // Under normalize both spellings give one key; the earlier entry's replacement wins.
        GlobalCase{"normalize_one_key",
                   true,
                   {{"num:LIEU_", "LIEU_1", "Blue Lagoon"}, {"num:LIEU_", "LIEU_2", "BLUE  lagoon"}},
                   {"num:LIEU_"},
                   {{"blue lagoon", "LIEU_1"}},
                   "blue lagoon",
                   1},
        // The patterns are the keys: spaced and cased as the folded, collapsed text is.
        GlobalCase{"normalize_patterns_are_keys",
                   true,
                   {{"num:LIEU_", "LIEU_1", " Blue \t Lagoon "}},
                   {"num:LIEU_"},
                   {{"blue lagoon", "LIEU_1"}},
                   "blue lagoon",
                   1},
        GlobalCase{"exact_two_keys",
                   false,
                   {{"num:LIEU_", "LIEU_1", "Blue Lagoon"}, {"num:LIEU_", "LIEU_2", "BLUE  lagoon"}},
                   {"num:LIEU_"},
                   {{"Blue Lagoon", "LIEU_1"}, {"BLUE  lagoon", "LIEU_2"}},
                   "Blue Lagoon, blue lagoon",
                   1},
        GlobalCase{"repeated_original_first_wins",
                   false,
                   {{"rand:chiffres", "4821", "Durand"}, {"num:CLIENT_", "C1", "Durand"}},
                   {"rand:chiffres", "num:CLIENT_"},
                   {{"Durand", "4821"}},
                   "Durand",
                   1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EngineGlobalMatcherRules, NoQualifyingValueKeepsTheEarlierSearch) {
  MappingTable table(test_seed());
  table.append_entry({"num:CLIENT_", "C1", "Durand"});
  auto first = build_global_matcher(FreeTextMatcher{}, table.entries(), kClients);
  ASSERT_TRUE(first.ok() && first->global_search);
  MappingTable other(test_seed());
  // Two characters are too few to qualify, so this table offers nothing to search.
  other.append_entry({"num:CLIENT_", "C9", "ab"});
  // The first matcher is moved in with its search already built. That search must come through
  // with its values, not be cleared because the new table added none.
  auto second = build_global_matcher(std::move(first).value(), other.entries(), kClients);
  ASSERT_TRUE(second.ok() && second->global_search);
  ASSERT_EQ(second->global_search->values.size(), 1u);
  EXPECT_EQ(second->global_search->values[0].key, "Durand");
  EXPECT_EQ(second->global_search->values[0].replacement, "C1");
}

TEST(EngineGlobalMatcherRules, ValuesTheSearchCannotHoldAreAnError) {
  MappingTable table(test_seed());
  table.append_entry({"num:CLIENT_", "C1", "Durand"});
  // The table values have the same size limit as the word list, reported with a message of their
  // own, so a caller can tell which list was too large.
  auto built = build_global_matcher(FreeTextMatcher{}, table.entries(), kClients, {.max_states = 3});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message, "valeurs globales impossibles à préparer : liste trop grande pour la recherche");
}

}  // namespace
}  // namespace velisk::engine
