#include "commands/quit_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/path_admission.h"
#include "commands/table_commands.h"
#include "unit/app/temp_dir.h"
#include "unit/inline_shell.h"
#include "unit/mapping/seed_of.h"

namespace velisk {
namespace {

using testing::seed_of;
using testing::TempDir;

// Asking to quit either ends the program at once (exit codes) or asks the
// page (events); never both.
struct QuitProbe {
  testing::InlineShell page;
  std::vector<int> exits;
  void ask(AppState& state) {
    commands::request_quit(state, page, [&](int code) { exits.push_back(code); });
  }
};

void add_entries(AppState& state, int n) {
  auto t = state.table.lock();
  const std::size_t at = (*t)->table.entries().size();
  for (int i = 0; i < n; ++i)
    (*t)->table.append_entry("mot", "W" + std::to_string(at + i), "valeur " + std::to_string(at + i));
  ++(*t)->changes;
}

TEST(QuitPath, AsksOnlyWhileEntriesAreInNoSavedFile) {
  TempDir dir;
  AppState state{seed_of(3)};
  const std::string saved = dir / "table.csv";
  ASSERT_TRUE(allow_path(state, PathSet::Write, saved));
  ASSERT_TRUE(allow_path(state, PathSet::Read, saved));

  QuitProbe fresh;
  fresh.ask(state);  // an empty table: nothing to lose
  EXPECT_EQ(fresh.exits, std::vector<int>{0});
  EXPECT_TRUE(fresh.page.events.empty());

  add_entries(state, 2);  // a run's new entries
  QuitProbe after_run;
  after_run.ask(state);
  EXPECT_TRUE(after_run.exits.empty());
  ASSERT_EQ(after_run.page.events.size(), 1u);
  EXPECT_EQ(after_run.page.events[0].first, "quit-requested");
  EXPECT_EQ(after_run.page.events[0].second, R"({"unsaved":2})");

  ASSERT_TRUE(commands::export_table(state, saved, SecretBuffer{}));
  QuitProbe after_save;
  after_save.ask(state);
  EXPECT_EQ(after_save.exits, std::vector<int>{0});

  add_entries(state, 1);  // only what came after the save
  QuitProbe after_more;
  after_more.ask(state);
  ASSERT_EQ(after_more.page.events.size(), 1u);
  EXPECT_EQ(after_more.page.events[0].second, R"({"unsaved":1})");

  // A table opened from a file is all saved.
  ASSERT_TRUE(commands::import_table(state, saved, SecretBuffer{}));
  QuitProbe after_open;
  after_open.ask(state);
  EXPECT_EQ(after_open.exits, std::vector<int>{0});
  EXPECT_EQ(commands::unsaved_entries(state), 0u);
}

}  // namespace
}  // namespace velisk
