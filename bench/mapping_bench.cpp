// The per-run copy of a mapping table of a million entries, lookups, and the
// rate at which network pseudonyms are derived.
#include <benchmark/benchmark.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/engine/numbering.h"
#include "core/mapping/lookup_keys.h"
#include "core/mapping/mapping_table.h"
#include "core/pseudonyms/network_pseudonyms.h"

namespace {

using namespace velisk;

// Fixed bytes (1, 8, 15, ...) give each benchmark table the same seed, so runs derive from the
// same starting state and can be compared.
Seed bench_seed() {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return s;
}

// 10^6 entries: numbered customers with their three lookup keys, random
// digits, and fake MAC, IPv4 and IPv6 addresses.
const MappingTable& million_table() {
  // Built once, on the first call, then shared read-only by the copy and lookup benchmarks. Both
  // call this before their timing loop, so the build is not measured.
  static const MappingTable table = [] {
    MappingTable t(bench_seed());
    std::mt19937 gen(3);
    TableGroup& clients = t.group("num:Client");
    TableGroup& digits = t.group("rand:chiffres");
    for (std::uint32_t i = 0; i < 850000; ++i) {
      const std::string original = "Client Nom" + std::to_string(i) + " Prénom, 12 rue des Lilas";
      const std::string replacement = "Client " + std::to_string(i + 1);
      // Each key from lookup_keys leads to the same replacement, while `used` and the entry list
      // get it once per customer. A group filled by hand like this must keep the three in step.
      for (const auto& k : lookup_keys(original)) clients.by_value.insert(k, replacement);
      clients.used.insert(replacement);
      t.append_entry("num:Client", replacement, original);
    }
    // The loop's last replacement is "Client 850000" (i = 849999, plus 1), so the next free number
    // is 850001.
    clients.next_number = 850001;
    for (std::uint32_t i = 0; i < 50000; ++i) {
      const std::string original = "FR" + std::to_string(1000000 + i);
      const std::string replacement = std::to_string(gen());
      for (const auto& k : lookup_keys(original)) digits.by_value.insert(k, replacement);
      digits.used.insert(replacement);
      t.append_entry("rand:chiffres", replacement, original);
    }
    for (std::uint32_t i = 0; i < 50000; ++i) {
      // i stays below 65536, so the fourth byte is 0 and the last two make each address distinct:
      // i = 49999 (0xc34f) gives 00:1a:2b:00:c3:4f.
      const MacBytes a{0x00,
                       0x1a,
                       0x2b,
                       static_cast<std::uint8_t>(i >> 16),
                       static_cast<std::uint8_t>(i >> 8),
                       static_cast<std::uint8_t>(i)};
      (void)pseudonymize_mac(t, a, "mac");
    }
    // The three loops above add 950,000 entries. This one and the next watch the table's size
    // instead of a call count, because random addresses can repeat; `i` plays no part in the
    // result.
    for (std::uint32_t i = 0; t.entries().size() < 975000; ++i) {
      const std::uint32_t v = gen();
      (void)pseudonymize_ip(t,
                            IpAddress::v4_of(static_cast<std::uint8_t>(10 + v % 200), static_cast<std::uint8_t>(v >> 8),
                                             static_cast<std::uint8_t>(v >> 16),
                                             static_cast<std::uint8_t>(1 + (v >> 24) % 254)),
                            "ip");
    }
    for (std::uint32_t i = 0; t.entries().size() < 1000000; ++i) {
      // The prefix is 2001:db8, bytes 4 to 7 stay zero, and the low eight bytes are random.
      std::array<std::uint8_t, 16> b{0x20, 0x01, 0x0d, 0xb8};
      for (std::size_t k = 8; k < 16; ++k) b[k] = static_cast<std::uint8_t>(gen());
      (void)pseudonymize_ip(t, IpAddress::v6_of(b), "ip6");
    }
    return t;
  }();
  return table;
}

void BM_CopyMillionEntryTable(benchmark::State& state) {
  const MappingTable& table = million_table();
  for (auto _ : state) {
    // The optional lets the copy be destroyed by reset() while the clock is paused, so only the
    // copy construction is timed.
    std::optional<MappingTable> copy(table);
    benchmark::DoNotOptimize(&*copy);
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(table.entries().size());
  state.counters["ip4_tables"] = static_cast<double>(table.ip4_permutation_count());
}
BENCHMARK(BM_CopyMillionEntryTable)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyThousandEntryTable(benchmark::State& state) {
  MappingTable table(bench_seed());
  TableGroup& g = table.group("num:Client");
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const std::string original = "client " + std::to_string(i);
    const std::string replacement = "Client " + std::to_string(i + 1);
    for (const auto& k : lookup_keys(original)) g.by_value.insert(k, replacement);
    g.used.insert(replacement);
    table.append_entry("num:Client", replacement, original);
  }
  for (auto _ : state) {
    // Here the copy's destruction at the end of the body falls inside the measured time, unlike in
    // the million-entry benchmark.
    MappingTable copy(table);
    benchmark::DoNotOptimize(&copy);
  }
}
BENCHMARK(BM_CopyThousandEntryTable)->Unit(benchmark::kMicrosecond);

void BM_LookupInMillionEntryTable(benchmark::State& state) {
  const MappingTable& table = million_table();
  const TableGroup* g = table.find_group("num:Client");
  std::uint32_t i = 0;
  for (auto _ : state) {
    // Customers run from 0 to 849999, so indices 850000 to 899999, one in eighteen of a full
    // cycle, name nobody in the table. Building the key string is part of the measured time.
    const std::string key = "Client Nom" + std::to_string(i % 900000) + " Prénom, 12 rue des Lilas";
    benchmark::DoNotOptimize(g->by_value.find(key));
    ++i;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupInMillionEntryTable);

template <class F>
void derive(benchmark::State& state, F make) {
  // `n` lives outside the loop and keeps counting across iterations: the second starts at 100000,
  // not 0. Each iteration still gets an empty table, whose construction is not timed but whose
  // destruction is.
  std::uint32_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MappingTable t(bench_seed());
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < 100000; ++i) make(t, n++);
    benchmark::DoNotOptimize(t.entries().size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 100000));
}

void BM_PseudonymizeMac(benchmark::State& state) {
  derive(state, [](MappingTable& t, std::uint32_t n) {
    // The four bytes of `n` fill the end of the address, so no two values of `n` share one: n =
    // 100000 gives 00:1a:00:01:86:a0. The text argument stays constant.
    const MacBytes a{0x00,
                     0x1a,
                     static_cast<std::uint8_t>(n >> 24),
                     static_cast<std::uint8_t>(n >> 16),
                     static_cast<std::uint8_t>(n >> 8),
                     static_cast<std::uint8_t>(n)};
    benchmark::DoNotOptimize(pseudonymize_mac(t, a, "00:1a:00:00:00:00"));
  });
}
void BM_PseudonymizeIpv4(benchmark::State& state) {
  derive(state, [](MappingTable& t, std::uint32_t n) {
    const std::uint32_t v = n * 2654435761u;
    benchmark::DoNotOptimize(
        pseudonymize_ip(t,
                        IpAddress::v4_of(static_cast<std::uint8_t>(10 + v % 100), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16),
                                         static_cast<std::uint8_t>(1 + (v >> 24) % 254)),
                        "10.0.0.1"));
  });
}
void BM_PseudonymizeIpv6(benchmark::State& state) {
  derive(state, [](MappingTable& t, std::uint32_t n) {
    // All addresses share their first 96 bits and differ only in the last 32, unlike the random
    // low halves in million_table.
    std::array<std::uint8_t, 16> b{0x20, 0x01, 0x0d, 0xb8};
    b[12] = static_cast<std::uint8_t>(n >> 24);
    b[13] = static_cast<std::uint8_t>(n >> 16);
    b[14] = static_cast<std::uint8_t>(n >> 8);
    b[15] = static_cast<std::uint8_t>(n);
    benchmark::DoNotOptimize(pseudonymize_ip(t, IpAddress::v6_of(b), "2001:db8::1"));
  });
}
BENCHMARK(BM_PseudonymizeMac)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PseudonymizeIpv4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PseudonymizeIpv6)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// New values numbered from a start of 0 or just below 2^64: past the wrap,
// each value must cost what one costs below it (linear in the values).
void BM_NumberValuesFromStart(benchmark::State& state) {
  // The high start is 2^64 - 2, which leaves two numbers before the wrap, so nearly all the values
  // are numbered past it.
  const std::uint64_t start = state.range(0) == 0 ? 1 : std::numeric_limits<std::uint64_t>::max() - 1;
  const auto values = static_cast<std::size_t>(state.range(1));
  // The strings are made before the loop so that their construction is not timed.
  std::vector<std::string> originals;
  originals.reserve(values);
  for (std::size_t i = 0; i < values; ++i) originals.push_back("client " + std::to_string(i));
  for (auto _ : state) {
    // A fresh table per iteration makes every value new again; a kept one would already hold them
    // from the second iteration on.
    MappingTable t(bench_seed());
    for (const std::string& v : originals)
      benchmark::DoNotOptimize(engine::next_numbered_replacement(t, "CLIENT_", start, v, v));
  }
  // Counting values rather than iterations lets the 10,000 and 40,000 runs be compared directly:
  // with linear cost, their items per second stay close.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
}
BENCHMARK(BM_NumberValuesFromStart)
    ->ArgsProduct({{0, 1}, {10'000, 40'000}})
    ->ArgNames({"near_top", "values"})
    ->Unit(benchmark::kMillisecond);
