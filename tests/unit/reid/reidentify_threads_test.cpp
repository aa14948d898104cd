// Restoring a text cut into pieces on threads, with an index built on
// threads, gives what restoring it whole on one thread gives: the text, the
// count and the three lists.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "../pass/threads_test_support.h"
#include "core/mapping/mapping_table.h"
#include "core/reid/reidentify.h"
#include "core/reid/restore_index.h"

namespace velisk::reid {
namespace {

using pass::threads_test::FineRunner;

// A table with numbered tokens under a loose and a strict prefix, words in
// two letter cases, short replacements, a replacement given to two
// originals, and addresses.
MappingTable random_table(std::mt19937& rng) {
  MappingTable table(Seed{});
  const int tokens = 1 + static_cast<int>(rng() % 30);
  for (int i = 1; i <= tokens; ++i) {
    table.append_entry("num:CLIENT_", "CLIENT_" + std::to_string(i), "Client " + std::to_string(i));
    if (rng() % 3 == 0) table.append_entry("num:IP_", "IP_" + std::to_string(i), "Hôte " + std::to_string(i));
  }
  table.append_entry("mot", "NOM_AB", "Jean");
  table.append_entry("mot", "Alpha1", "A");
  table.append_entry("mot", "ALPHA1", "B");
  table.append_entry("mot", "ABC", "court");
  table.append_entry("mot", "DOUBLE_X", "Paul");
  if (rng() % 2 == 0) table.append_entry("mot", "DOUBLE_X", "Pierre");
  table.append_entry("mot", "ÉCOLE_1", "Jaurès");
  table.append_entry("ip", "10.0.0.1", "192.168.1.1");
  table.append_entry("ip", "fd00::1", "2001:db8::5");
  table.append_entry("mac", "02:00:00:AA:BB:CC", "00:11:22:33:44:55");
  return table;
}

// Tokens, their near misses (across a line feed too), escapes, addresses and
// plain words, with line feeds often, so that fine pieces cut everywhere.
std::string random_text(std::mt19937& rng) {
  static const std::vector<std::string> kParts = {"CLIENT_1",
                                                  "CLIENT_2",
                                                  "client_3",
                                                  "CLIENT\\_4",
                                                  "CLIENT-1",
                                                  "client 2",
                                                  "CLIENT\n1",
                                                  "CLIENT_99",
                                                  "IP_1",
                                                  "ip_2",
                                                  "IP_77",
                                                  "NOM_AB",
                                                  "nom_ab",
                                                  "Alpha1",
                                                  "ALPHA1",
                                                  "alpha1",
                                                  "ABC",
                                                  "DOUBLE_X",
                                                  "école_1",
                                                  "ÉCOLE_1",
                                                  "10.0.0.1",
                                                  "FD00:0:0:0:0:0:0:1",
                                                  "020000aabbcc",
                                                  "02-00-00-aa-bb-cc",
                                                  "xCLIENT_1",
                                                  "_CLIENT_2_",
                                                  "Lyon",
                                                  "«",
                                                  "»",
                                                  ",",
                                                  ".",
                                                  " ",
                                                  " ",
                                                  " ",
                                                  "\n",
                                                  "\n",
                                                  "\n",
                                                  "\r\n",
                                                  "\\",
                                                  "\\n",
                                                  "\xff",
                                                  "Σ",
                                                  "İ"};
  std::string text;
  const std::size_t parts = 20 + rng() % 300;
  for (std::size_t i = 0; i < parts; ++i) text += kParts[rng() % kParts.size()];
  return text;
}

TEST(ReidentifyThreads, PiecesOnThreadsRestoreAsTheWholeTextOnOneThread) {
  std::mt19937 rng(11);
  for (int round = 0; round < 150; ++round) {
    const MappingTable table = random_table(rng);
    const RestoreIndex index = RestoreIndex::build(table.entries());
    const std::string text = random_text(rng);
    const ReidentifyResult expected = reidentify(text, table.entries(), index);
    FineRunner runner(1 + rng() % 4, 1 + rng() % 200);
    // The index built with its searches side by side, too.
    const RestoreIndex built_on_threads = RestoreIndex::build(table.entries(), runner);
    const ReidentifyResult got = reidentify(text, table.entries(), built_on_threads, runner);
    ASSERT_EQ(got, expected) << "round " << round << "\n" << text;
  }
}

// A replacement that holds a line feed could be cut in two: such a table
// restores its text whole, and finds it.
TEST(ReidentifyThreads, AReplacementWithALineFeedIsFoundAcrossTheCut) {
  MappingTable table(Seed{});
  table.append_entry("mot", "DEUX\nLIGNES", "Jean");
  const RestoreIndex index = RestoreIndex::build(table.entries());
  const std::string text = "a DEUX\nLIGNES b\nDEUX\nLIGNES\n";
  FineRunner runner(3, 1);
  EXPECT_EQ(reidentify(text, table.entries(), index, runner).text, "a Jean b\nJean\n");
}

}  // namespace
}  // namespace velisk::reid
