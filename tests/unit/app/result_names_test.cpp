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
      // The counter starts again at 2 for each result and skips names given.
      {{"b.txt", "c/b.txt", "b", "B"},
       {"b_pseudonymise.txt", "b_pseudonymise_2.txt", "b_pseudonymise_3.txt", "B_pseudonymise_4.txt"}},
      {{"x.csv", "x_pseudonymise_2.csv", "x.csv"},
       {"x_pseudonymise.csv", "x_pseudonymise_2_pseudonymise.csv", "x_pseudonymise_2.csv"}},
      {{}, {}},
  };
  for (const auto& [docs, names] : cases) EXPECT_EQ(batch_file_names(docs), names) << docs.size();
}

}  // namespace
}  // namespace velisk
