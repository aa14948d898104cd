// A chunk's tape, looked up in the table before its calls are put in order,
// leaves to the ordered step only the keys the table does not hold yet, and
// hands back what a tape put whole would: the same answers, the same table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/engine/issuer.h"
#include "core/pass/issue_tape.h"

namespace velisk::pass {
namespace {

Seed test_seed() {
  Seed s;
  s.fill(5);
  return s;
}

struct AlwaysAlive final : Liveness {
  bool alive(std::uint64_t) override { return true; }
};

// A numbered column's value, or a detection's match under that numbering.
struct Call {
  std::string_view text;
  bool match = false;
};

struct Issued {
  std::vector<std::string> answers;
  std::size_t calls_put = 0;
};

// Records `calls` on a tape, puts it to `table` (looked up first when
// `look_up`), and replays it.
Issued issue(MappingTable& table, const std::vector<Call>& calls, bool look_up) {
  const config::Mode mode = config::ModeNumbering{"N_", 1};
  const std::string_view prefix = std::get<config::ModeNumbering>(mode).text;
  IssueTape tape({});
  RecordingIssuer recorder(tape, table.seed());
  for (const Call& c : calls) {
    if (c.match)
      recorder.numbered(prefix, 1, c.text, c.text);
    else
      recorder.value(mode, c.text, true);
  }
  if (look_up) tape.look_up(table);
  engine::TableIssuer issuer(table);
  AlwaysAlive live;
  EXPECT_EQ(tape.issue(issuer, live), IssueTape::Outcome::Issued);
  Issued out{{}, tape.calls_put()};
  ReplayingIssuer replay(tape);
  for (const Call& c : calls)
    out.answers.push_back(c.match ? replay.numbered(prefix, 1, c.text, c.text) : *replay.value(mode, c.text, true));
  EXPECT_TRUE(replay.in_step());
  return out;
}

std::vector<TableEntry> entries_of(const MappingTable& table) {
  std::vector<TableEntry> out;
  for (const auto& e : table.entries()) out.push_back(e.to_entry());
  return out;
}

TEST(IssueTape, KeysTheTableHoldsAreAnsweredAheadAndTheRestInOrder) {
  MappingTable looked(test_seed());
  // The table holds "ann" and "bob" already (in normalized form for "bob").
  (void)issue(looked, {{"ann"}, {" BOB "}}, false);
  MappingTable whole = looked;

  // A repeat in the chunk, keys held, keys new, a new key asked twice by
  // matches, a held one by a match.
  const std::vector<Call> calls = {{"cid"},       {"ann"},       {"cid"}, {"bob"},
                                   {"eve", true}, {"eve", true}, {"dan"}, {"ann", true}};
  const Issued ahead = issue(looked, calls, true);
  const Issued put = issue(whole, calls, false);

  const std::vector<std::string> tokens = {"N_3", "N_1", "N_3", "N_2", "N_4", "N_4", "N_5", "N_1"};
  EXPECT_EQ(ahead.answers, tokens);
  EXPECT_EQ(put.answers, tokens);
  EXPECT_EQ(entries_of(looked), entries_of(whole));
  EXPECT_EQ(looked.find_group("num:N_")->next_number, whole.find_group("num:N_")->next_number);
  // Put whole, every call but the chunk's repeat asks the table; looked up
  // ahead, the values "ann" and "bob" do not (matches are not looked up).
  EXPECT_EQ(put.calls_put, 7u);
  EXPECT_EQ(ahead.calls_put, 5u);
}

}  // namespace
}  // namespace velisk::pass
