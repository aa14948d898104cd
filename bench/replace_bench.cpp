// Per-value replacement: how many cell values a second each reversible mode
// turns into its pseudonym, on a fresh table (every value new) and on values
// seen again.
#include <benchmark/benchmark.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"

namespace {

using namespace velisk;

constexpr std::size_t kValues = 1'000'000;
// The largest numbering run: about 110 MB of names.
constexpr std::size_t kManyValues = 5'000'000;

Seed bench_seed() {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 11 + 5);
  return s;
}

// `n` values (kValues by default), the i-th made by `make(i)`.
template <class Make>
std::vector<std::string> generated(Make make, std::size_t n = kValues) {
  std::vector<std::string> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.push_back(make(i));
  return v;
}

// Distinct customer names of 15 to 30 bytes, as a name column holds them;
// made once for the largest run, the smaller runs take the first ones.
std::span<const std::string> names(std::size_t n = kValues) {
  static const std::vector<std::string> values = [] {
    bench::Lcg rng{17};
    return generated(
        [&](std::size_t i) {
          std::string s;
          bench::append_word(s, rng, 5, 8, "abcdefghijklmnopqrstuvwxyz");
          s[0] = static_cast<char>(s[0] - 'a' + 'A');
          s += ' ';
          bench::append_word(s, rng, 4, 6, "abcdefghijklmnopqrstuvwxyz");
          s += ' ';
          s += std::to_string(i);
          return s;
        },
        kManyValues);
  }();
  return std::span(values).first(n);
}

// Distinct MAC-48 addresses in colon text and IPv4 addresses in dotted text.
const std::vector<std::string>& macs() {
  static const std::vector<std::string> values = generated([](std::size_t i) {
    const std::uint8_t b[6] = {0x00,
                               0x1a,
                               0x2b,
                               static_cast<std::uint8_t>(i >> 16),
                               static_cast<std::uint8_t>(i >> 8),
                               static_cast<std::uint8_t>(i)};
    return format_hardware_address(b, false, AddressStyle::Colon);
  });
  return values;
}

const std::vector<std::string>& ipv4s() {
  static const std::vector<std::string> values = generated([](std::size_t i) {
    return format_ip(IpAddress::v4_of(10, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                                      static_cast<std::uint8_t>(i)));
  });
  return values;
}

// Replaces every value on a fresh table per iteration; the table's making is not timed.
void run_mode(benchmark::State& state, const config::Mode& mode, std::span<const std::string> values, bool normalize) {
  std::size_t bytes = 0;
  for (const auto& v : values) bytes += v.size();
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<MappingTable> table(bench_seed());
    state.ResumeTiming();
    for (const auto& v : values) {
      auto r = engine::replace_value(mode, v, *table, normalize);
      benchmark::DoNotOptimize(r);
    }
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_NumberingNewValues(benchmark::State& state) {
  run_mode(state, config::ModeNumbering{"CLIENT_", 1}, names(static_cast<std::size_t>(state.range(0))), false);
}
BENCHMARK(BM_NumberingNewValues)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(kValues)
    ->Arg(kManyValues);

void BM_NumberingNewValuesNormalized(benchmark::State& state) {
  run_mode(state, config::ModeNumbering{"CLIENT_", 1}, names(), true);
}
BENCHMARK(BM_NumberingNewValuesNormalized)->Unit(benchmark::kMillisecond);

// A column of a million cells holding ten thousand different names.
void BM_NumberingSeenValues(benchmark::State& state) {
  std::vector<std::string> values;
  values.reserve(kValues);
  for (std::size_t i = 0; i < kValues; ++i) values.push_back(names()[(i * 7919) % 10000]);
  run_mode(state, config::ModeNumbering{"CLIENT_", 1}, values, false);
}
BENCHMARK(BM_NumberingSeenValues)->Unit(benchmark::kMillisecond);

void BM_RandomNewValues(benchmark::State& state) {
  run_mode(state, config::ModeRandom{config::Charset::alnum}, names(), false);
}
BENCHMARK(BM_RandomNewValues)->Unit(benchmark::kMillisecond);

void BM_FakeMacNewValues(benchmark::State& state) { run_mode(state, config::ModeFakeMac{}, macs(), false); }
BENCHMARK(BM_FakeMacNewValues)->Unit(benchmark::kMillisecond);

void BM_FakeIpNewValues(benchmark::State& state) { run_mode(state, config::ModeFakeIp{}, ipv4s(), false); }
BENCHMARK(BM_FakeIpNewValues)->Unit(benchmark::kMillisecond);

// The reservation pass over a numbering column before the run: most cells do not qualify.
void BM_ReserveExistingTokens(benchmark::State& state) {
  const auto values = names();
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<MappingTable> table(bench_seed());
    state.ResumeTiming();
    for (const auto& v : values) engine::reserve_existing_tokens(*table, "CLIENT_", v);
    benchmark::DoNotOptimize(&*table);
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ReserveExistingTokens)->Unit(benchmark::kMillisecond);

}  // namespace
