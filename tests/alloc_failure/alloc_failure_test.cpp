// Runs and restorings on threads where one allocation fails, SQLite's way:
// the N-th allocation after the start fails, for N = 1, 2, 4, … until a run
// reaches its end without meeting it. Each answer must be a value or an
// error (a throw out of the job is what the dispatcher answers `other`),
// never an abort; after an error the shared table is as it was and no lock
// of the state is left broken, and a run that succeeds writes what a run
// without a failure writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/document.h"
#include "app/stored_result.h"
#include "commands/anonymize_command.h"
#include "commands/reidentify_command.h"
#include "core/engine/progress.h"
#include "core/memory/big_blocks.h"
#include "failing_allocator.h"

namespace velisk {
namespace {

// A document this long is cut for the run threads.
constexpr std::size_t kThreadedBytes = std::size_t{4600} << 10;

class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent) override {}
};

Seed fixed_seed() {
  Seed s;
  s.fill(7);
  return s;
}

std::vector<TableEntry> entries_of(AppState& state) {
  std::vector<TableEntry> out;
  auto table = state.table.lock();
  for (const TableEntryView e : (*table)->table.entries()) out.push_back(e.to_entry());
  return out;
}

std::uint64_t changes_of(AppState& state) { return (*state.table.lock())->changes; }

// A few hundred names, so that the table stays small and the values repeat.
std::string name_of(std::size_t i) { return "Nom" + std::to_string(i % 700); }

std::string people_csv() {
  std::string text = "id,prenom,nom,email,ip,note\n";
  for (std::size_t i = 0; text.size() < kThreadedBytes; ++i)
    text += std::to_string(i) + ",Pre" + std::to_string(i % 300) + "," + name_of(i) + ",p" + std::to_string(i % 500) +
            "@exemple.fr,10.0." + std::to_string(i % 200) + ".1,appeler le 06 12 34 56 " + std::to_string(10 + i % 90) +
            " ou " + name_of(i + 3) + "\n";
  return text;
}

std::string people_json() {
  std::string text = "[";
  for (std::size_t i = 0; text.size() < kThreadedBytes; ++i) {
    if (i > 0) text += ",";
    text += "{\"prenom\":\"Pre" + std::to_string(i % 300) + "\",\"nom\":\"" + name_of(i) +
            "\",\"contact\":{\"email\":\"p" + std::to_string(i % 500) + "@exemple.fr\"},\"note\":\"voir " +
            name_of(i + 5) + " au 06 12 34 56 " + std::to_string(10 + i % 90) + "\"}";
  }
  return text + "]";
}

config::AnonConfig run_settings(bool json) {
  using config::ModeNumbering;
  config::AnonConfig c;
  if (json) {
    c.json_rules = {{"[].prenom", ModeNumbering{"PRENOM_", 1}},
                    {"[].nom", ModeNumbering{"NOM_", 1}},
                    {"[].contact.email", ModeNumbering{"EMAIL_", 1}}};
  } else {
    c.split = config::SplitConfig{config::SepComma{}, true, 0, true};
    c.columns = {{1, std::nullopt, ModeNumbering{"PRENOM_", 1}},
                 {2, std::nullopt, ModeNumbering{"NOM_", 1}},
                 {3, std::nullopt, ModeNumbering{"EMAIL_", 1}}};
  }
  c.global_values = true;
  for (config::PatternKind kind : {config::PatternKind::email, config::PatternKind::phoneFr, config::PatternKind::iban,
                                   config::PatternKind::nir, config::PatternKind::mac, config::PatternKind::ip})
    c.patterns.push_back({kind, true, "", 1});
  return c;
}

// What one attempt answered.
struct Answer {
  bool ok = false;
  std::string text;   // the output, when ok
  std::string error;  // the error's code and detail, or the exception's text
};

// The counts of a sweep, for the report at its end.
struct Sweep {
  int attempts = 0;
  int errors = 0;
  int thrown = 0;
  int succeeded_past_failure = 0;  // the refused allocation was met, and the answer is still right
  std::uint64_t allocations = 0;   // counted in the last attempt, which met no failure
};

// A state made for each attempt (unarmed), and the attempt itself (armed).
struct Case {
  std::function<std::shared_ptr<AppState>()> make_state;
  std::function<Answer(const std::shared_ptr<AppState>&)> attempt;
};

Answer catch_all(const std::function<Answer()>& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    return {false, {}, std::string("thrown: ") + e.what()};
  }
}

Sweep sweep(const Case& c) {
  const std::shared_ptr<AppState> reference_state = c.make_state();
  const Answer reference = c.attempt(reference_state);
  EXPECT_TRUE(reference.ok) << reference.error;
  Sweep s;
  for (std::uint64_t n = 1;; n *= 2) {
    const std::shared_ptr<AppState> state = c.make_state();
    const std::vector<TableEntry> before = entries_of(*state);
    const std::uint64_t changes = changes_of(*state);
    // Blocks kept from an earlier attempt would serve this one without an allocation.
    memory::release_kept_big_blocks();
    alloc_test::arm(n);
    const Answer answer = catch_all([&] { return c.attempt(state); });
    const std::uint64_t counted = alloc_test::counted();
    const bool refused = alloc_test::disarm();
    ++s.attempts;
    // A failure under a lock must not leave it broken for every later command.
    EXPECT_FALSE(state->table.broken() || state->documents.broken() || state->results.broken() ||
                 state->restored.broken())
        << "N = " << n;
    if (answer.ok) {
      EXPECT_EQ(answer.text, reference.text) << "N = " << n;
      if (!refused) {
        s.allocations = counted;
        break;
      }
      ++s.succeeded_past_failure;
    } else {
      EXPECT_TRUE(refused) << "N = " << n << ": " << answer.error;
      (answer.error.rfind("thrown: ", 0) == 0 ? s.thrown : s.errors) += 1;
      EXPECT_EQ(entries_of(*state), before) << "N = " << n;
      EXPECT_EQ(changes_of(*state), changes) << "N = " << n;
    }
    if (n > (std::uint64_t{1} << 40)) {
      ADD_FAILURE() << "no attempt ran to its end";
      break;
    }
  }
  std::printf("%d attempts: %d errors, %d thrown, %d right despite the failure; %llu allocations in a whole run\n",
              s.attempts, s.errors, s.thrown, s.succeeded_past_failure, static_cast<unsigned long long>(s.allocations));
  return s;
}

std::shared_ptr<AppState> state_with_document(const std::string& name, const std::string& text) {
  auto state = std::make_shared<AppState>(fixed_seed());
  auto loaded = load_document(*state, name, text, text::TextEncoding::utf8, text.size(), 0);
  EXPECT_TRUE(loaded);
  return state;
}

Answer anonymize(const std::shared_ptr<AppState>& state, bool json) {
  NullChannel channel;
  // The document loaded first has the first id.
  auto done = commands::run_anonymize_job(*state, 1, run_settings(json), channel);
  if (!done) return {false, {}, std::string(done.error().code_name()) + ": " + done.error().text()};
  auto results = state->results.lock();
  const auto it = (*results)->find(done->result_id);
  return {true, it->second->output, {}};
}

TEST(AllocationFailure, TextRunOnThreads) {
  const std::string text = people_csv();
  const Sweep s = sweep({[&] { return state_with_document("people.csv", text); },
                         [](const std::shared_ptr<AppState>& state) { return anonymize(state, false); }});
  EXPECT_GT(s.attempts, 10);
}

TEST(AllocationFailure, JsonRunOnThreads) {
  const std::string text = people_json();
  const Sweep s = sweep({[&] { return state_with_document("people.json", text); },
                         [](const std::shared_ptr<AppState>& state) { return anonymize(state, true); }});
  EXPECT_GT(s.attempts, 10);
}

// A table large enough for its index to be built on threads, and an answer
// long enough to be restored in pieces.
TEST(AllocationFailure, RestoringOnThreads) {
  constexpr int kEntries = 60'000;
  std::string answer;
  for (std::size_t i = 0; answer.size() < kThreadedBytes; ++i)
    answer += "Le client CLIENT_" + std::to_string(1 + i * 7919 % kEntries) + " a appelé CLIENT_" +
              std::to_string(1 + i % kEntries) + "X hier.\n";
  auto make_state = [&] {
    auto state = std::make_shared<AppState>(fixed_seed());
    auto table = state->table.lock();
    for (int i = 1; i <= kEntries; ++i)
      (*table)->table.append_entry("num:CLIENT_", "CLIENT_" + std::to_string(i), "Valeur " + std::to_string(i));
    ++(*table)->changes;
    return state;
  };
  const Sweep s = sweep({make_state, [&](const std::shared_ptr<AppState>& state) -> Answer {
                           auto done = commands::reidentify_job(answer, state);
                           if (!done)
                             return {false, {}, std::string(done.error().code_name()) + ": " + done.error().text()};
                           return {true, std::move(done->text), {}};
                         }});
  EXPECT_GT(s.attempts, 10);
}

}  // namespace
}  // namespace velisk
