// The JSON pass shared among threads gives, byte for byte, what it gives on
// one: the output, the statistics and the table, down to what the table
// hands out next.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/json/json_writer.h"
#include "core/pass/json_pass.h"
#include "unit/pass/threads_test_support.h"

namespace velisk::pass {
namespace {

using threads_test::FineRunner;
using threads_test::random_mode;
using threads_test::test_seed;

using config::JsonRule;
using config::PatternKind;

// Several values nearly collide: DUPONT, Dupont and "dupont " differ by case or a trailing space,
// CLI_7 and CLI_007 by leading zeros. The entry with quotes and a newline makes the writer escape.
// So short a list also repeats its values across a document of many records.
const std::vector<std::string> kValues = {"Jean",
                                          "Marie",
                                          "DUPONT",
                                          "Dupont",
                                          "dupont ",
                                          "\xc3\x89lodie",
                                          "jean.dupont@example.fr",
                                          "a.b@mail.com",
                                          "10.0.0.1",
                                          "192.168.1.20",
                                          "127.0.0.1",
                                          "fe80::1",
                                          "00:1A:2B:3C:4D:5E",
                                          "ff:ff:ff:ff:ff:ff",
                                          "001a2b3c4d5e",
                                          "06 12 34 56 78",
                                          "FR76 3000 6000 0112 3456 7890 189",
                                          "185057800608436",
                                          "CLI_7",
                                          "CLI_007",
                                          "N_5",
                                          "",
                                          "  ",
                                          "Marie Dupont vit au 10.0.0.1",
                                          "dit \"Jean\"\n",
                                          "::ffff:10.1.2.3",
                                          "0000.0000.0000",
                                          "MARIE"};
const std::vector<std::string> kKeys = {"nom", "prenom", "ip", "mac", "note", "Marie", "a.b@mail.com"};

// Returns one scalar as JSON text ready to append: one draw in eight gives a number from 0 to 999,
// one gives true or null, and the other six give a string from kValues.
std::string random_scalar(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: return std::to_string(rng() % 1000);
    case 1: return rng() % 2 ? "true" : "null";
    default: {
      std::string out;
      json::write_string(out, kValues[rng() % kValues.size()]);
      return out;
    }
  }
}

// An array of objects with a few known keys, some nested, some arrays.
std::string random_document(std::mt19937& rng, std::size_t records) {
  std::string doc = "[\n";
  for (std::size_t r = 0; r < records; ++r) {
    if (r != 0) doc += ",\n";
    doc += "{";
    const std::size_t members = 1 + rng() % 5;
    for (std::size_t m = 0; m < members; ++m) {
      if (m != 0) doc += ", ";
      json::write_string(doc, kKeys[rng() % kKeys.size()]);
      doc += ": ";
      // Four draws in six give a plain scalar. The email and tel keys exist only in the nested
      // object, which is what a path such as [].nom.email reaches.
      switch (rng() % 6) {
        case 0: doc += "{\"email\": " + random_scalar(rng) + ", \"tel\": " + random_scalar(rng) + "}"; break;
        case 1: doc += "[" + random_scalar(rng) + ", " + random_scalar(rng) + "]"; break;
        default: doc += random_scalar(rng);
      }
    }
    doc += "}";
  }
  return doc + "\n]\n";
}

// Draws 0 to 3 rules, then hands the same config to random_free_text. Paths are drawn with
// replacement, so two rules may name the same one. Some fit only the nested shapes of
// random_document: [].mac[] needs an array under mac, [].ip.tel an object under ip.
config::AnonConfig random_settings(std::mt19937& rng) {
  static const std::vector<std::string> paths = {"[].nom",       "[].prenom", "[].ip",    "[].mac", "[].note",
                                                 "[].nom.email", "[].ip.tel", "[].mac[]", "[]"};
  config::AnonConfig c;
  const std::size_t rules = rng() % 4;
  for (std::size_t i = 0; i < rules; ++i)
    c.json_rules.push_back(JsonRule{paths[rng() % paths.size()], random_mode(rng, "X")});
  threads_test::random_free_text(rng, c);
  return c;
}

using Runs = threads_test::Runs<run_json_pass>;

void expect_same(const PassResult& one, const PassResult& many) { (void)threads_test::same_reply(one, many); }

TEST(JsonPassThreads, RandomDocumentsAndSettingsGiveWhatOneThreadGives) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(seed);
    // A fresh generator for each seed lets a failing seed be replayed alone. The draws below share
    // it, so adding or moving one changes what follows for that seed.
    std::mt19937 rng(seed);
    const std::string earlier = random_document(rng, 10);
    const std::string text = random_document(rng, 20 + rng() % 150);
    const std::string later = random_document(rng, 15);
    const config::AnonConfig config = random_settings(rng);
    // From 2 to 4 threads with a grain of 1 to 300, so the cuts fall in different places from seed
    // to seed.
    FineRunner runner(2 + rng() % 3, 1 + rng() % 300);

    Runs one, many;
    threads_test::expect_threads_agree(one, many, earlier, text, later, config, runner, expect_same);
    EXPECT_EQ(many.channel.last.done, many.channel.last.total);
  }
}

// The pass on the index kept at a document's opening, which it does not scan again.
PassResult indexed_json_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                             engine::ProgressReporter& reporter, const search::AutomatonLimits& limits,
                             engine::TaskRunner& runner) {
  // The parameters match those of run_json_pass, so Runs can be built on either. A text that
  // cannot be indexed returns bad_json before the table or the reporter is touched.
  auto index = std::make_shared<json::JsonValueIndex>();
  if (auto indexed = json::index_json(text, *index); !indexed) return Err{PassError::bad_json(indexed.error())};
  return run_indexed_json_pass(text, std::move(index), config, table, reporter, limits, runner);
}

// Run on the kept index, on one thread or on several, the pass gives what it
// gives on its own scan on one thread, and leaves the same table.
TEST(JsonPassThreads, TheKeptIndexGivesWhatTheScanGives) {
  for (unsigned seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed + 1000);
    const std::string earlier = random_document(rng, 10);
    const std::string text = random_document(rng, 20 + rng() % 150);
    const config::AnonConfig config = random_settings(rng);
    FineRunner runner(2 + rng() % 3, 1 + rng() % 300);
    // Each Runs keeps its own table. The earlier text goes through both first, so the pass under
    // comparison starts on tables already in use, not on fresh ones.
    Runs scanned;
    threads_test::Runs<indexed_json_pass> indexed;
    (void)scanned.pass(earlier, config, engine::sequential_runner());
    (void)indexed.pass(earlier, config, engine::sequential_runner());
    const PassResult one = scanned.pass(text, config, engine::sequential_runner());
    expect_same(one, indexed.pass(text, config, rng() % 2 ? engine::sequential_runner() : runner));
    // Equal replies do not prove equal tables, so the entries are compared as well; a difference
    // left there could otherwise show only in a later pass.
    EXPECT_EQ(threads_test::entries_of(scanned.table), threads_test::entries_of(indexed.table));
  }
}

TEST(JsonPassThreads, AnAnswerThatBeliesItsGuessCostsItsChunkAlone) {
  std::string text = "[";
  for (int i = 0; i < 50; ++i) {
    if (i != 0) text += ", ";
    // Element 25 is the only address ending in :01. The others end in :10 to :19, so i = 7 gives
    // :17 and i = 35 gives :15, as i = 5 did. The odd one sits mid-list, with ordinary values on
    // both sides of it.
    text += i == 25 ? "\"02:00:00:00:00:01\"" : "\"02:00:00:00:00:1" + std::to_string(i % 10) + "\"";
  }
  text += "]";
  config::AnonConfig config;
  config.patterns = {{PatternKind::mac, true, "", 1}};
  threads_test::expect_belied_chunks_done_again<run_json_pass>(text, config, 1);
}

// The bar's total is the document's values from the first message on, on one
// thread as on eight, and done never steps back.
TEST(JsonPassThreads, ProgressHasOneTotalAndNeverStepsBack) {
  std::mt19937 rng(21);
  const std::string text = random_document(rng, 2000);
  for (const bool global : {false, true}) {
    SCOPED_TRACE(global);
    config::AnonConfig config;
    config.json_rules = {JsonRule{"[].nom", config::ModeNumbering{"CLI_", 1}}};
    config.patterns = {{PatternKind::email, true, "MAIL_", 1}};
    config.global_values = global;
    const std::vector<engine::ProgressEvent> one =
        threads_test::progress_of<run_json_pass>(text, config, engine::sequential_runner());
    ASSERT_FALSE(one.empty());
    FineRunner eight(8, 256);
    // The one-thread run is held to its own final total, so an early event with another total
    // fails; the eight-thread run is then held to that same number.
    threads_test::expect_steady_progress(one, one.back().total);
    threads_test::expect_steady_progress(threads_test::progress_of<run_json_pass>(text, config, eight),
                                         one.back().total);
  }
}

// Asks cancel once the run's first report is sent: the check before the
// first value passes, and the tasks on threads hear it.
class CancellingChannel final : public engine::ProgressChannel {
 public:
  explicit CancellingChannel(std::atomic<bool>& cancel) : cancel_(cancel) {}
  // Ignores the event and raises the flag on every report, not just the first. The flag is atomic
  // because threads at work may read it while this writes it.
  void send(engine::ProgressEvent) override { cancel_ = true; }

 private:
  // Held by reference: the flag must outlive the channel, and the reporter must be given this same
  // flag for the cancel to reach the run.
  std::atomic<bool>& cancel_;
};

TEST(JsonPassThreads, CancelStopsARunOnThreads) {
  std::mt19937 rng(5);
  const std::string text = random_document(rng, 500);
  config::AnonConfig config;
  config.json_rules = {JsonRule{"[].nom", config::ModeNumbering{"CLI_", 1}}};
  config.patterns = {{PatternKind::email, true, "MAIL_", 1}};
  FineRunner runner(3, 64);
  MappingTable table{test_seed()};
  std::atomic<bool> cancel{false};
  CancellingChannel channel(cancel);
  engine::ProgressReporter reporter{cancel, channel};
  const PassResult r = run_json_pass(text, config, table, reporter, {}, runner);
  // Stops the test on an unexpected success, since the error below is there to read only in a
  // failed result.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PassError::Kind::Cancelled);
}

}  // namespace
}  // namespace velisk::pass
