#include "core/reid/restore_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/reid/reidentify.h"

namespace velisk::reid {
namespace {

// Random tables of every kind, with replacements that repeat, differ only in
// letter case, are short, or go to two originals; texts of their pieces in
// other cases, with other separators, escapes and non-ASCII letters.
struct RandomRestore {
  std::mt19937 gen;

  std::string replacement() {
    switch (gen() % 8) {
      case 0: return "CLIENT_" + std::to_string(gen() % 30);
      case 1: return "Id_" + std::to_string(gen() % 12);
      case 2: return std::string(gen() % 2 ? "NOM_AB" : "nom_ab") + static_cast<char>('A' + gen() % 3);
      case 3: return std::to_string(100 + gen() % 5);  // short
      case 4: return "02:00:00:00:00:0" + std::to_string(gen() % 4);
      case 5: return "10.0.0." + std::to_string(gen() % 4);
      case 6: return "\xC3\x89t\xC3\xA9_" + std::to_string(gen() % 3);
      default: return "xy";
    }
  }

  std::vector<TableEntry> entries() {
    static const char* kinds[] = {"num:CLIENT_", "num:Id_", "mot", "rand:x", "mac", "ip", "num:\xC3\x89t\xC3\xA9_"};
    std::vector<TableEntry> out;
    for (std::size_t i = 0, n = gen() % 40; i < n; ++i) {
      std::string r = replacement();
      const std::string kind = r.starts_with("02:") ? "mac" : r.starts_with("10.") ? "ip" : kinds[gen() % 7];
      out.push_back({kind, r, "orig" + std::to_string(gen() % 50)});
    }
    return out;
  }

  std::string text() {
    static const char* glue[] = {" ", ", ", "\\\\", "\\\\_", "x", "_", "\xC3\xA9", "\xC3\x9F", "\n", "-", "\\\\\\\\"};
    std::string out;
    for (std::size_t i = 0, n = gen() % 30; i < n; ++i) {
      std::string piece = replacement();
      if (gen() % 4 == 0)
        for (char& c : piece) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (gen() % 5 == 0)
        for (char& c : piece) c = c == '_' ? '-' : c;
      if (gen() % 6 == 0)
        if (auto at = piece.find('_'); at != std::string::npos) piece.insert(at, "\\\\");
      out += piece;
      out += glue[gen() % 11];
    }
    return out;
  }
};

// One index serves every text of its table, and gives what a fresh one gives.
TEST(RestoreIndex, KeptIndexAnswersAsAFreshOne) {
  RandomRestore r{std::mt19937(9001)};
  for (int trial = 0; trial < 150; ++trial) {
    const std::vector<TableEntry> list = r.entries();
    MappingTable table(Seed{});
    for (const TableEntry& e : list) table.append_entry(e);
    const RestoreIndex kept = RestoreIndex::build(table.entries());
    ASSERT_EQ(kept.entry_count(), list.size());
    for (int k = 0; k < 12; ++k) {
      const std::string text = r.text();
      const ReidentifyResult fresh = reidentify(text, list);
      ASSERT_EQ(reidentify(text, table.entries(), kept), fresh) << "trial " << trial << ": " << text;
      ASSERT_EQ(reidentify(text, table.entries()), fresh) << "trial " << trial << ": " << text;
    }
  }
}

// An index of fewer entries than the table now holds is not used.
TEST(RestoreIndex, IndexOfAnotherSizeIsNotUsed) {
  MappingTable table(Seed{});
  table.append_entry({"num:CLIENT_", "CLIENT_1", "Lyon"});
  const RestoreIndex before = RestoreIndex::build(table.entries());
  table.append_entry({"num:CLIENT_", "CLIENT_2", "Nice"});
  EXPECT_EQ(reidentify("CLIENT_1 CLIENT_2", table.entries(), before).text, "Lyon Nice");
}

}  // namespace
}  // namespace velisk::reid
