// Throughput of the JSON pass on a generated document of 100 MiB: an array of
// records such as an export of account events, with field rules on five of
// their fifteen scalars.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF -DVELISK_BENCH=ON
//   cmake --build build-rel --target velisk_bench
//   build-rel/bin/velisk_bench --benchmark_filter=BM_JsonPass
//
// Each iteration starts from an empty table, as a first run does. The first
// iteration writes its scan's lists and its output into fresh memory, whose
// first touch some virtual machines make very slow; the next ones reuse the
// blocks it gave back (core/memory/big_blocks.h), as the next run in the
// window does. "kept_MiB" is what the keeper holds after the last iteration.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/big_blocks.h"
#include "core/pass/json_pass.h"

#include "bench_data.h"

namespace {

constexpr std::size_t kTargetBytes = std::size_t{100} << 20;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";

using velisk::bench::Lcg;

// `count` distinct words of `min` to `min + spread - 1` letters, with a number after them.
std::vector<std::string> pool(Lcg& rng, std::size_t count, std::size_t min, std::size_t spread) {
  std::vector<std::string> words(count);
  for (std::size_t i = 0; i < count; ++i) {
    velisk::bench::append_word(words[i], rng, min, spread, kLetters);
    words[i] += std::to_string(i);
  }
  return words;
}

// One record per line, about 330 bytes and 15 scalars each: users, logins,
// e-mail addresses and IP addresses drawn from pools (20,000 users, 4,096
// addresses in 64 subnets), a nested address, escapes in some strings, an
// array of tags, numbers, booleans and null.
// `distinct`: every user and IP address new instead, so that each value is numbered or derived anew.
std::string accounts(bool distinct) {
  Lcg rng{77};
  const std::vector<std::string> users = pool(rng, 20000, 4, 6);
  const std::vector<std::string> logins = pool(rng, 20000, 5, 8);
  std::string out;
  out.reserve(kTargetBytes + 1024);
  out += "[\n";
  for (std::uint64_t id = 1; out.size() < kTargetBytes; ++id) {
    if (id != 1) out += ",\n";
    const std::uint32_t n = rng.next();
    const std::uint32_t who = distinct ? static_cast<std::uint32_t>(id) : n % 20000;
    const std::uint32_t host = distinct ? static_cast<std::uint32_t>(id) : n % 4096;
    out += "  {\"id\": " + std::to_string(id) + ", \"login\": \"" + logins[who % 20000];
    if (distinct) out += std::to_string(id);
    out += "\", \"user\": \"" + users[who % 20000];
    if (distinct) out += std::to_string(id);
    out += " " + users[(who + 7) % 20000] + "\", \"email\": \"" + logins[who % 20000] + "@example.org\"";
    out += ", \"address\": {\"street\": \"" + std::to_string(n % 200) + " rue de l\\u2019\\u00e9glise\"" +
           ", \"city\": \"Paris\", \"zip\": \"750" + std::to_string(n % 20) + "\"}, \"tags\": [\"a\", \"b\\\"q\"]";
    out += ", \"active\": ";
    out += (n & 1) ? "true" : "false";
    out += ", \"score\": " + std::to_string(n % 10000) + ".5, \"note\": null, \"ip\": \"10." +
           std::to_string((host >> 16) % 256) + "." + std::to_string((host >> 6) % 256) + "." +
           std::to_string(host % 64) + "\", \"mac\": \"00:1a:2b:" + std::to_string(10 + n % 90) + ":4d:5e\"}";
  }
  out += "\n]\n";
  return out;
}

const std::string& pooled_accounts() {
  static const std::string text = accounts(false);
  return text;
}

const std::string& distinct_accounts() {
  static const std::string text = accounts(true);
  return text;
}

class NoChannel final : public velisk::engine::ProgressChannel {
 public:
  void send(velisk::engine::ProgressEvent) override {}
};

velisk::config::AnonConfig field_rules() {
  namespace config = velisk::config;
  config::AnonConfig c;
  c.json_rules = {{"[].login", config::ModeNumbering{"LOGIN_", 1}},
                  {"[].user", config::ModeNumbering{"NOM_", 1}},
                  {"[].ip", config::ModeFakeIp{}},
                  {"[].address.street", config::ModeMask{"*"}},
                  {"[].note", config::ModeDelete{}}};
  return c;
}

void run_pass(benchmark::State& state, const std::string& text, const velisk::config::AnonConfig& config) {
  std::atomic<bool> cancel{false};
  NoChannel channel;
  velisk::Seed seed;
  seed.fill(5);
  std::uint64_t replaced = 0;
  for (auto _ : state) {
    velisk::MappingTable table(seed);
    velisk::engine::ProgressReporter reporter(cancel, channel);
    auto r = velisk::pass::run_json_pass(text, config, table, reporter);
    if (!r.ok()) return state.SkipWithError("the pass failed");
    replaced = r->stats.cells_replaced + r->stats.words_replaced;
    benchmark::DoNotOptimize(r->output.data());
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.counters["kept_MiB"] = static_cast<double>(velisk::memory::kept_big_block_bytes() >> 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JsonPassFieldRules(benchmark::State& state) { run_pass(state, pooled_accounts(), field_rules()); }

// Every user and address new: the cost of issuing a token or deriving an address for each.
void BM_JsonPassFieldRulesDistinctValues(benchmark::State& state) {
  run_pass(state, distinct_accounts(), field_rules());
}

// The same with a word list, which sends every string value without a rule
// and every key through the free-text pass.
void BM_JsonPassFieldRulesAndWords(benchmark::State& state) {
  velisk::config::AnonConfig config = field_rules();
  config.words = {{"Paris", "VILLE"}, {"example", "exemple"}, {"rue", "voie"}};
  run_pass(state, pooled_accounts(), config);
}

}  // namespace

BENCHMARK(BM_JsonPassFieldRules)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_JsonPassFieldRulesDistinctValues)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_JsonPassFieldRulesAndWords)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
