#include "app/result_names.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(ResultNamesTest, SuggestedNameKeepsOnlyTheFileName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"clients.csv", "clients_pseudonymise.csv"},
      {"export.tar.gz", "export.tar_pseudonymise.gz"},
      {".env", ".env_pseudonymise.txt"},
      {"journal", "journal_pseudonymise.txt"},
      {"data.", "data_pseudonymise."},
      {"", "donnees_pseudonymise.txt"},
      {"C:\\dossier\\b.log", "b_pseudonymise.log"},
      // Never a separator or a parent in what comes out.
      {"..\\x", "x_pseudonymise.txt"},
      {"a/b", "b_pseudonymise.txt"},
      {"a\\..", "donnees_pseudonymise.txt"},
      {"..", "donnees_pseudonymise.txt"},
      {".", "donnees_pseudonymise.txt"},
      {"x/.", "x_pseudonymise.txt"},
      {"dossier\\", "dossier_pseudonymise.txt"},
      {"/", "donnees_pseudonymise.txt"},
      {"C:", "donnees_pseudonymise.txt"},
      {"C:rel.csv", "rel_pseudonymise.csv"},
      {"\\\\serveur\\partage", "donnees_pseudonymise.txt"},
      {"\\\\serveur\\partage\\f.csv", "f_pseudonymise.csv"},
      {"//serveur/partage", "donnees_pseudonymise.txt"},
      {"\\\\?\\C:\\", "donnees_pseudonymise.txt"},
      {"\\\\?\\UNC\\serveur\\partage\\g.txt", "g_pseudonymise.txt"},
      {"\\\\.\\COM1", "donnees_pseudonymise.txt"},
      {"...", ".._pseudonymise."},
      {std::string_view("a\0b.csv", 7), "b_pseudonymise.csv"},
  };
  for (const auto& [doc, name] : cases) EXPECT_EQ(suggested_name(doc), name) << doc;
}

TEST(ResultNamesTest, BatchNamesDifferInLowerCase) {
  using Names = std::vector<std::string_view>;
  const std::pair<Names, std::vector<std::string>> cases[] = {
      {{"a.csv", "a.csv", "a.csv"}, {"a_pseudonymise.csv", "a_pseudonymise_2.csv", "a_pseudonymise_3.csv"}},
      {{"Data.csv", "data.csv"}, {"Data_pseudonymise.csv", "data_pseudonymise_2.csv"}},
      {{"\xC3\x89t\xC3\xA9.csv", "\xC3\xA9T\xC3\x89.csv"},
       {"\xC3\x89t\xC3\xA9_pseudonymise.csv", "\xC3\xA9T\xC3\x89_pseudonymise_2.csv"}},
      // Names are compared case-folded: ß and SS are one name.
      {{"Stra\xC3\x9F"
        "e.csv",
        "STRASSE.csv"},
       {"Stra\xC3\x9F"
        "e_pseudonymise.csv",
        "STRASSE_pseudonymise_2.csv"}},
      // The counter starts again at 2 for each result and skips names given.
      {{"b.txt", "c/b.txt", "b", "B"},
       {"b_pseudonymise.txt", "b_pseudonymise_2.txt", "b_pseudonymise_3.txt", "B_pseudonymise_4.txt"}},
      {{"x.csv", "x_pseudonymise_2.csv", "x.csv"},
       {"x_pseudonymise.csv", "x_pseudonymise_2_pseudonymise.csv", "x_pseudonymise_2.csv"}},
      {{}, {}},
  };
  for (const auto& [docs, names] : cases) EXPECT_EQ(batch_file_names(docs), names) << docs.size();
}

// A name longer than a file name may be is cut in its stem, on a character
// boundary, so that the suffix, the counter and the extension stay whole.
TEST(ResultNamesTest, NamesFitTheFileNameLimit) {
  const std::string e = "\xC3\xA9";              // two bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
  auto times = [](std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // 255 bytes less "_pseudonymise.csv" leaves 238 bytes of stem.
  const std::pair<std::string, std::string> cases[] = {
      {times("n", 238) + ".csv", times("n", 238) + "_pseudonymise.csv"},
      {times("n", 239) + ".csv", times("n", 238) + "_pseudonymise.csv"},
      {times("n", 4) + times(e, 118) + ".csv", times("n", 4) + times(e, 117) + "_pseudonymise.csv"},
      {times("n", 3) + times(e, 118) + ".csv", times("n", 3) + times(e, 117) + "_pseudonymise.csv"},
      {"n" + times(smile, 60) + ".csv", "n" + times(smile, 59) + "_pseudonymise.csv"},
      {"nn" + times(smile, 60) + ".csv", "nn" + times(smile, 59) + "_pseudonymise.csv"},
      {times(e, 240) + ".csv", times(e, 119) + "_pseudonymise.csv"},
      // A damaged name is cut too, never longer than the limit.
      {times("\xFF", 300) + ".csv", times("\xFF", 238) + "_pseudonymise.csv"},
      // An extension too long for any stem is cut after the stem's first character.
      {"ab." + times("x", 300), "a_pseudonymise." + times("x", 240)},
      {times(e, 2) + "." + times(e, 150), e + "_pseudonymise." + times(e, 119)},
  };
  for (const auto& [doc, name] : cases) {
    const std::string got = suggested_name(doc);
    EXPECT_EQ(got, name) << doc.size();
    EXPECT_LE(got.size(), 255u);
  }
}

TEST(ResultNamesTest, CutBatchNamesKeepTheirCounter) {
  const std::string stem(300, 'n');
  const std::string first = stem + "1.csv", second = stem + "2.csv", third = stem + "1.csv";
  const std::vector<std::string_view> docs{first, second, third};
  // The three are the same once cut, and each counter costs its own room.
  const std::vector<std::string> names{
      std::string(238, 'n') + "_pseudonymise.csv",
      std::string(236, 'n') + "_pseudonymise_2.csv",
      std::string(236, 'n') + "_pseudonymise_3.csv",
  };
  EXPECT_EQ(batch_file_names(docs), names);
  std::vector<std::string_view> many(12, std::string_view(first));
  const auto cut = batch_file_names(many);
  EXPECT_EQ(cut.back(), std::string(235, 'n') + "_pseudonymise_12.csv");
  for (const auto& name : cut) EXPECT_LE(name.size(), 255u) << name;
}

}  // namespace
}  // namespace velisk
