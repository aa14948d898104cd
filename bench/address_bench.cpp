// Address scan over 100 MB of generated log lines with addresses at a
// realistic density (about one line in three holds one).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_data.h"
#include "core/addresses/address_scan.h"
#include "core/pseudonyms/network_pseudonyms.h"

namespace {

const std::string& address_log_text() {
  static const std::string text = [] {
    std::mt19937 gen(42);
    auto rng = [&gen] { return static_cast<unsigned>(gen()); };
    std::string t;
    t.reserve(100u << 20);
    const char* hosts[] = {"web-01", "db-primary", "cache-3", "edge-fr-2"};
    const char* words[] = {"connection accepted",
                           "request completed in 12 ms",
                           "cache miss for key user:4521",
                           "retrying after backoff",
                           "GET /api/v2/items?page=3 200",
                           "session expired",
                           "certificate renewed, valid until 2025-03-01",
                           "worker 7 idle"};
    char buf[512];
    unsigned line = 0;
    while (t.size() < (100u << 20)) {
      const unsigned r = rng() % 12;
      const int ms = static_cast<int>(rng() % 1000);
      int n;
      if (r == 0)
        n = std::snprintf(
            buf, sizeof buf,
            "2024-01-15T10:%02u:%02u.%03dZ %s sshd[%u]: Accepted publickey for user%u from %u.%u.%u.%u port %u ssh2\n",
            line % 60, (line / 60) % 60, ms, hosts[line % 4], 1000 + line % 9000, line % 97, 10 + rng() % 200,
            rng() % 256, rng() % 256, 1 + rng() % 254, 1024 + rng() % 60000);
      else if (r == 1)
        n = std::snprintf(
            buf, sizeof buf,
            "2024-01-15T10:%02u:%02u.%03dZ %s dhcpd: DHCPACK on 10.0.%u.%u to %02x:%02x:%02x:%02x:%02x:%02x via eth0\n",
            line % 60, (line / 60) % 60, ms, hosts[line % 4], rng() % 256, rng() % 256, rng() % 256, rng() % 256,
            rng() % 256, rng() % 256, rng() % 256, rng() % 256);
      else if (r == 2)
        n = std::snprintf(
            buf, sizeof buf,
            "2024-01-15T10:%02u:%02u.%03dZ %s kernel: IPv6 addr 2001:db8:%x:%x::%x added, peer fe80::%x:%x\n",
            line % 60, (line / 60) % 60, ms, hosts[line % 4], rng() % 65536, rng() % 65536, rng() % 65536,
            rng() % 65536, rng() % 65536);
      else if (r == 3)
        n = std::snprintf(buf, sizeof buf,
                          "2024-01-15T10:%02u:%02u.%03dZ %s switch: port 12 learned %04x.%04x.%04x vlan 30\n",
                          line % 60, (line / 60) % 60, ms, hosts[line % 4], rng() % 65536, rng() % 65536,
                          rng() % 65536);
      else
        n = std::snprintf(buf, sizeof buf, "2024-01-15T10:%02u:%02u.%03dZ %s app[%u]: %s (trace %08x, build 4.2.%u)\n",
                          line % 60, (line / 60) % 60, ms, hosts[line % 4], 100 + line % 900, words[rng() % 8],
                          static_cast<unsigned>(rng()), line % 50);
      t.append(buf, static_cast<std::size_t>(n));
      ++line;
    }
    return t;
  }();
  return text;
}

void scan_text(benchmark::State& state, const std::string& text, bool hardware, bool ip) {
  std::size_t found = 0;
  for (auto _ : state) {
    auto spans = velisk::scan_addresses(text, hardware, ip);
    found = spans.size();
    benchmark::DoNotOptimize(spans.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["addresses"] = static_cast<double>(found);
}

void scan(benchmark::State& state, bool hardware, bool ip) { scan_text(state, address_log_text(), hardware, ip); }

// As the free-text pass calls it: once per record.
void scan_lines(benchmark::State& state, bool hardware, bool ip) {
  const std::string& text = address_log_text();
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    velisk::bench::for_each_line(text, [&](std::string_view line) {
      auto spans = velisk::scan_addresses(line, hardware, ip);
      found += spans.size();
      benchmark::DoNotOptimize(spans.data());
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["addresses"] = static_cast<double>(found);
}

// As the free-text pass calls it with both detections on: one scan per
// record for both kinds, its room kept from one record to the next.
void BM_ScanAddressesApartPerLine(benchmark::State& state) {
  const std::string& text = address_log_text();
  velisk::AddressScanScratch scratch;
  std::vector<velisk::AddressSpan> hardware, ip;
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    velisk::bench::for_each_line(text, [&](std::string_view line) {
      velisk::scan_addresses_apart(line, &hardware, &ip, scratch);
      found += hardware.size() + ip.size();
      benchmark::DoNotOptimize(ip.data());
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["addresses"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanAddressesApartPerLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanAddressesAll(benchmark::State& s) { scan(s, true, true); }
void BM_ScanAddressesAllPerLine(benchmark::State& s) { scan_lines(s, true, true); }
void BM_ScanAddressesHardwarePerLine(benchmark::State& s) { scan_lines(s, true, false); }
void BM_ScanAddressesIpPerLine(benchmark::State& s) { scan_lines(s, false, true); }
BENCHMARK(BM_ScanAddressesAllPerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanAddressesHardwarePerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanAddressesIpPerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_ScanAddressesHardware(benchmark::State& s) { scan(s, true, false); }
void BM_ScanAddressesIp(benchmark::State& s) { scan(s, false, true); }
BENCHMARK(BM_ScanAddressesAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanAddressesHardware)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanAddressesIp)->Unit(benchmark::kMillisecond)->Iterations(3);

// One run of colon-separated hex digits ending in as many dots, 768 KB in all:
// each dot is an end the IPv6 scan may drop back through.
void BM_ScanAddressesTrailingDots(benchmark::State& state) {
  constexpr std::size_t n = 256 * 1024;
  std::string text;
  text.reserve(3 * n);
  for (std::size_t i = 0; i < n; ++i) text += "a:";
  text.append(n, '.');
  scan_text(state, text, true, true);
}
BENCHMARK(BM_ScanAddressesTrailingDots)->Unit(benchmark::kMillisecond);

// 100,000 addresses in one run of address characters (1 MB): each is checked
// for overlap with those accepted before it.
void BM_ScanAddressesDenseRun(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "10.0.0.1..";
  scan_text(state, text, true, true);
}
BENCHMARK(BM_ScanAddressesDenseRun)->Unit(benchmark::kMillisecond);

// Fake IPv4 addresses for 1,000,000 addresses 10.x.y.z (65,536 prefixes of
// three octets, as in the generated CSV), shared among 8 threads as a run
// shares its hints: each thread with a permutation cache of its own (a
// table's), or all of them with the one shared cache of their seed. Both give
// the same addresses; the CPU time is the process's.
void ip4_hints(benchmark::State& state, bool shared) {
  constexpr std::size_t kAddresses = 1'000'000;
  constexpr std::size_t kThreads = 8;
  std::vector<velisk::IpAddress> addresses;
  std::mt19937 gen(7);
  for (std::size_t i = 0; i < kAddresses; ++i)
    addresses.push_back(velisk::IpAddress::v4_of(10, static_cast<std::uint8_t>(gen() % 256),
                                                 static_cast<std::uint8_t>(gen() % 256),
                                                 static_cast<std::uint8_t>(1 + gen() % 254)));
  std::uint64_t round = 0;
  for (auto _ : state) {
    // A new seed each round: no table is left from the last one.
    velisk::Seed seed{};
    seed[0] = static_cast<std::uint8_t>(++round);
    std::vector<std::uint64_t> sums(kThreads);
    {
      std::vector<std::jthread> threads;
      for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          velisk::MappingTable cache(seed);
          std::uint64_t sum = 0;
          for (std::size_t i = t; i < kAddresses; i += kThreads) {
            const auto& b = addresses[i].storage;
            if (shared) {
              sum += velisk::ip_hint(cache, addresses[i]).bytes[3];
            } else {
              sum += velisk::pseudonymize_ipv4(cache, {b[0], b[1], b[2], b[3]})[3];
            }
          }
          sums[t] = sum;
        });
    }
    benchmark::DoNotOptimize(sums.data());
  }
  state.counters["addresses"] = static_cast<double>(kAddresses);
}
void BM_Ip4HintsThreadCaches(benchmark::State& s) { ip4_hints(s, false); }
void BM_Ip4HintsSharedCache(benchmark::State& s) { ip4_hints(s, true); }
BENCHMARK(BM_Ip4HintsThreadCaches)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Ip4HintsSharedCache)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The first candidate of 1,000,000 fake MAC addresses, one keyed hash each.
void BM_MacHints(benchmark::State& state) {
  constexpr std::size_t kAddresses = 1'000'000;
  std::vector<std::array<std::uint8_t, 6>> macs(kAddresses);
  std::mt19937 gen(9);
  for (auto& m : macs)
    for (auto& b : m) b = static_cast<std::uint8_t>(gen());
  const velisk::Seed seed{};
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const auto& m : macs) sum += velisk::hardware_hint(seed, m).bytes[5];
    benchmark::DoNotOptimize(sum);
  }
  state.counters["addresses"] = static_cast<double>(kAddresses);
}
BENCHMARK(BM_MacHints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
