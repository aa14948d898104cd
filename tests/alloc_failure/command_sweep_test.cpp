// Every command that takes a lock, run whole through the dispatcher's guard
// while its allocations fail: each one alone, from the first to the last,
// then every one from the n-th on, as when memory stays short. Each attempt
// runs on a thread of its own, as the first call on a new worker does. After
// each: the call has its one answer, no lock is left unusable, an error left
// the table as it was, and a call of every kind still answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/document.h"
#include "app/path_admission.h"
#include "commands/command_table.h"
#include "core/mapping/encrypted_table.h"
#include "core/memory/big_blocks.h"
#include "failing_allocator.h"
#include "platform/services.h"

namespace velisk {
namespace {

// The one answer of the call last run, kept without an allocation: the
// shell is part of what the failures reach.
class SweepShell final : public platform::Shell {
 public:
  struct Answer {
    std::uint64_t id = 0;
    int count = 0;
    bool ok = false;
    bool no_memory = false;
    std::array<char, 256> head{};
  };

  void post(std::function<void()>) override {}  // progress from run threads: not looked at
  bool on_main_thread() const override { return true; }
  void reply(std::uint64_t id, bool ok, const std::string& json) override { record(id, ok, json, false); }
  void reply_with_text(std::uint64_t id, const std::string& head, std::string_view, const std::string&) override {
    record(id, true, head, false);
  }
  void reply_no_memory(std::uint64_t id) noexcept override { record(id, false, kNoMemoryReply, true); }
  void channel_message(std::uint64_t, const std::string&) override {}
  void emit(std::string_view, const std::string&) override {}

  void expect(std::uint64_t id) {
    const std::lock_guard hold(mutex_);
    answer_ = Answer{};
    answer_.id = id;
  }
  Answer answer() {
    const std::lock_guard hold(mutex_);
    return answer_;
  }

 private:
  void record(std::uint64_t id, bool ok, std::string_view json, bool no_memory) noexcept {
    const std::lock_guard hold(mutex_);
    if (id != answer_.id) {
      ++stray_;
      return;
    }
    ++answer_.count;
    answer_.ok = ok;
    answer_.no_memory = no_memory;
    const std::size_t n = std::min(json.size(), answer_.head.size() - 1);
    std::memcpy(answer_.head.data(), json.data(), n);
    answer_.head[n] = '\0';
  }

  std::mutex mutex_;
  Answer answer_;
  int stray_ = 0;
};

class SweepDesktop final : public platform::Desktop {
 public:
  platform::Shell& shell() override { return shell_; }
  platform::Dialogs* dialogs() override { return nullptr; }
  platform::UrlOpener* url_opener() override { return nullptr; }
  platform::Updater* updater() override { return nullptr; }
  SweepShell shell_;
};

Seed fixed_seed() {
  Seed s;
  s.fill(7);
  return s;
}

std::string people_csv() {
  std::string text = "id,prenom,nom,email,ip,note\n";
  for (int i = 0; i < 12; ++i)
    text += std::to_string(i) + ",Pre" + std::to_string(i % 5) + ",Nom" + std::to_string(i % 7) + ",p" +
            std::to_string(i) + "@exemple.fr,10.0." + std::to_string(i) + ".1,appeler le 06 12 34 56 " +
            std::to_string(10 + i) + " ou Nom" + std::to_string((i + 3) % 7) + "\n";
  return text;
}

nlohmann::json run_config() {
  const auto numbering = [](const char* text) {
    return nlohmann::json{{"type", "numbering"}, {"text", text}, {"start", 1}};
  };
  nlohmann::json patterns = nlohmann::json::array();
  for (const char* kind : {"email", "phoneFr", "iban", "nir", "mac", "ip"})
    patterns.push_back({{"kind", kind}, {"enabled", true}, {"text", ""}, {"start", 1}});
  return {{"split", {{"separator", {{"kind", "comma"}}}, {"hasHeader", true}}},
          {"columns",
           {{{"index", 1}, {"mode", numbering("PRENOM_")}},
            {{"index", 2}, {"mode", numbering("NOM_")}},
            {{"index", 3}, {"mode", numbering("EMAIL_")}}}},
          {"globalValues", true},
          {"patterns", patterns}};
}

std::vector<TableEntry> entries_of(AppState& state) {
  std::vector<TableEntry> out;
  auto table = state.table.lock();
  if (!table) return out;
  for (const TableEntryView e : (*table)->table.entries()) out.push_back(e.to_entry());
  return out;
}

std::uint64_t changes_of(AppState& state) {
  auto table = state.table.lock();
  return table ? (*table)->changes : ~std::uint64_t{0};
}

std::string broken_locks(AppState& state) {
  std::string out;
  if (state.table.broken()) out += " table";
  if (state.paths.broken()) out += " paths";
  if (state.documents.broken()) out += " documents";
  if (state.results.broken()) out += " results";
  if (state.restored.broken()) out += " restored";
  return out;
}

class CommandSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // In memory where there is such a folder: every save is flushed to disk.
    char pattern[] = "/dev/shm/velisk-sweep-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm")) std::memcpy(pattern, "/tmp/velisk-sweep-XXXXXX", 25);
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = new std::string(pattern);
    std::ofstream(path("people.csv")) << people_csv();
    std::ofstream(path("answer.txt")) << "Bonjour PRENOM_1 NOM_2, voir EMAIL_3.\n";
    // Runs on the caller's thread: the sweep counts the same allocations each
    // time, and waits for no thread.
    ::setenv("VELISK_RUN_THREADS", "1", 1);
  }
  static void TearDownTestSuite() {
    ::setenv("VELISK_RUN_THREADS", "4", 1);
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  static std::string path(const char* name) { return *dir_ + "/" + name; }

  // The session each attempt starts from: a document run once, its table
  // saved plain and encrypted, every path of the commands admitted.
  std::shared_ptr<AppState> make_session() {
    auto state = std::make_shared<AppState>(fixed_seed());
    for (const char* name : {"people.csv", "answer.txt", "table.txt", "table.vtab"})
      EXPECT_TRUE(allow_path(*state, PathSet::Read, path(name)));
    for (const char* name : {"table.txt", "export.txt", "export.vtab", "out.csv", "text.txt"})
      EXPECT_TRUE(allow_path(*state, PathSet::Write, path(name)));
    EXPECT_TRUE(allow_path(*state, PathSet::Folders, *dir_));
    const std::string text = people_csv();
    EXPECT_TRUE(load_document(*state, "people.csv", text, text::TextEncoding::utf8, text.size(), 0));
    EXPECT_TRUE(
        call(*state, "anonymize", {{"id", 1}, {"config", run_config()}, {"onProgress", {{"__channel", 1}}}}).ok);
    if (!tables_written_) {
      EXPECT_TRUE(call(*state, "table_export", {{"path", path("table.txt")}}).ok);
      // The file opened takes the cheapest key derivation a file may ask
      // for: the sweep opens it once for each allocation.
      std::ifstream plain(path("table.txt"), std::ios::binary);
      std::string saved((std::istreambuf_iterator<char>(plain)), std::istreambuf_iterator<char>());
      saved.erase(0, 3);  // the byte-order mark
      const std::string pw = "mot de passe";
      TableFileSalt salt{};
      TableFileNonce nonce{};
      salt.fill(1);
      nonce.fill(2);
      const auto file = encrypt_table_file(saved, {reinterpret_cast<const std::uint8_t*>(pw.data()), pw.size()}, salt,
                                           nonce, Argon2Costs{64, 1, 1});
      EXPECT_TRUE(file.has_value());
      if (file) std::ofstream(path("table.vtab"), std::ios::binary) << *file;
      tables_written_ = true;
    }
    return state;
  }

  // Runs one command on a thread of its own; `fail` arms the allocator there.
  SweepShell::Answer call(AppState& state, std::string_view name, nlohmann::json args,
                          const std::function<void()>& fail = {}, bool* refused = nullptr,
                          std::uint64_t* counted = nullptr) {
    const CommandSpec* spec = Dispatcher::find_command(commands::command_table(), name);
    EXPECT_NE(spec, nullptr) << name;
    platform::Call c;
    c.id = ++next_id_;
    c.cmd = std::string(name);
    c.args = std::move(args);
    desktop_.shell_.expect(c.id);
    std::shared_ptr<AppState> shared(std::shared_ptr<AppState>{}, &state);
    std::thread([&] {
      CommandContext ctx{shared, desktop_};
      Reply reply(desktop_.shell_, c.id);
      memory::release_kept_big_blocks();
      if (fail) fail();
      run_command(*spec, ctx, c, reply);
      if (counted) *counted = alloc_test::counted();
      const bool met = alloc_test::disarm();
      if (refused) *refused = met;
    }).join();
    return desktop_.shell_.answer();
  }

  struct Kind {
    const char* name;
    nlohmann::json args;
  };

  // Made when asked, once the session's folder is known.
  static std::vector<Kind> kinds() {
    using nlohmann::json;
    const json none = json::object();
    return {
        {"anonymize", {{"id", 1}, {"config", run_config()}, {"onProgress", {{"__channel", 2}}}}},
        {"reidentify_text", {{"text", "Bonjour PRENOM_1 NOM_2, voir EMAIL_3 et 10.0.0.1."}}},
        {"table_export", {{"path", path("export.txt")}}},
        {"table_export", {{"path", path("export.vtab")}, {"password", "mot de passe"}}},
        {"table_entries", {{"offset", 0}, {"limit", 100}}},
        {"table_info", none},
        {"table_reset", none},
        {"table_import", {{"path", path("table.txt")}}},
        {"table_import", {{"path", path("table.vtab")}, {"password", "mot de passe"}}},
        {"file_is_encrypted", {{"path", path("table.vtab")}}},
        {"open_files", {{"paths", {path("people.csv")}}}},
        {"save_result", {{"resultId", 2}, {"path", path("out.csv")}, {"choice", nullptr}}},
        {"save_results_to_dir", {{"resultIds", {2}}, {"dir", *dir_}, {"overwrite", true}, {"choices", {nullptr}}}},
        {"save_text", {{"path", path("text.txt")}, {"text", "PRENOM_1"}}},
        {"read_text_file", {{"path", path("answer.txt")}}},
        {"resolve_unrecognized", {{"resultId", 2}, {"replace", true}}},
    };
  }

  struct Counts {
    int points = 0;
    int errors = 0;
    int successes = 0;
  };

  // Every kind answers a call made with memory to spare.
  void expect_every_kind_answers(AppState& state, const std::string& where) {
    for (const Kind& k : kinds()) {
      // The encrypted forms take the lock as the plain ones do, and a key
      // derivation each: the plain ones stand for them here.
      if (k.args.contains("password")) continue;
      const SweepShell::Answer a = call(state, k.name, k.args);
      EXPECT_EQ(a.count, 1) << where << ", then " << k.name;
      if (std::string_view(k.name) == "save_result" || std::string_view(k.name) == "resolve_unrecognized" ||
          std::string_view(k.name) == "save_results_to_dir")
        continue;  // their result may be gone (the table reset, the document opened again)
      EXPECT_TRUE(a.ok) << where << ", then " << k.name << ": " << a.head.data();
    }
  }

  void sweep(const Kind& kind, bool from_on, Counts& counts) {
    std::uint64_t total = 0;
    {
      auto state = make_session();
      alloc_test::arm(0);
      std::uint64_t counted = 0;
      const auto arm_none = [] { alloc_test::arm(0); };
      const auto a = call(*state, kind.name, kind.args, arm_none, nullptr, &counted);
      ASSERT_TRUE(a.ok) << kind.name << ": " << a.head.data();
      total = counted;
    }
    const auto started = std::chrono::steady_clock::now();
    const struct Report {
      const Kind& kind;
      std::uint64_t total;
      std::chrono::steady_clock::time_point started;
      ~Report() {
        std::printf("%s%s: %llu allocations (%.1f s)\n", kind.name,
                    kind.args.contains("password") ? " (encrypted)" : "", static_cast<unsigned long long>(total),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::fflush(stdout);
      }
    } report{kind, total, started};
    for (std::uint64_t n = 1; n <= total + 1; ++n) {
      auto state = make_session();
      const auto before = entries_of(*state);
      const auto changes = changes_of(*state);
      bool refused = false;
      const auto arm = [&] { from_on ? alloc_test::arm_from(n) : alloc_test::arm(n); };
      const auto a = call(*state, kind.name, kind.args, arm, &refused);
      const std::string where = std::string(kind.name) + (from_on ? " failing from " : " failing at ") +
                                std::to_string(n) + " of " + std::to_string(total);
      ++counts.points;
      ASSERT_EQ(a.count, 1) << where;
      EXPECT_EQ(broken_locks(*state), "") << where;
      if (a.ok) {
        ++counts.successes;
      } else {
        ++counts.errors;
        EXPECT_TRUE(refused) << where << ": " << a.head.data();
        EXPECT_EQ(changes_of(*state), changes) << where;
        EXPECT_TRUE(entries_of(*state) == before) << where;
      }
      if (::testing::Test::HasFailure()) return;
      expect_every_kind_answers(*state, where);
      if (::testing::Test::HasFailure()) return;
      if (!refused) break;
    }
  }

  void sweep_all(bool from_on) {
    Counts counts;
    for (const Kind& k : kinds()) {
      sweep(k, from_on, counts);
      if (HasFailure()) break;
    }
    std::printf("%s: %d points, %d errors answered, %d successes, 0 aborts\n",
                from_on ? "every allocation from the n-th on" : "one allocation at a time", counts.points,
                counts.errors, counts.successes);
  }

  static std::string* dir_;
  static bool tables_written_;
  SweepDesktop desktop_;
  std::uint64_t next_id_ = 0;
};

std::string* CommandSweep::dir_ = nullptr;
bool CommandSweep::tables_written_ = false;

TEST_F(CommandSweep, EachAllocationFailingAlone) { sweep_all(false); }

TEST_F(CommandSweep, EveryAllocationFromTheNthOn) { sweep_all(true); }

}  // namespace
}  // namespace velisk

namespace velisk {
namespace {

// What the reset frees held every original value: it is wiped first, so that
// neither a later allocation nor a core file finds them.
TEST_F(CommandSweep, ResetWipesTheOriginalsItFrees) {
  static const char* const kOriginal = "courriel.tres.secret@exemple.fr";
  AppState state(fixed_seed());
  {
    auto table = state.table.lock();
    for (int i = 0; i < 50; ++i)
      (*table)->table.append_entry("num:EMAIL_", "EMAIL_" + std::to_string(i + 1), std::to_string(i) + kOriginal);
    ++(*table)->changes;
  }
  alloc_test::watch_frees_for(kOriginal);
  const auto answer = call(state, "table_reset", nlohmann::json::object());
  EXPECT_EQ(alloc_test::stop_watching_frees(), 0u);
  EXPECT_TRUE(answer.ok) << answer.head.data();
  EXPECT_TRUE(entries_of(state).empty());
}

}  // namespace
}  // namespace velisk
