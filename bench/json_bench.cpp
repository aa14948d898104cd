// Throughput of the JSON structure scan on generated records of nested objects.
//   build-rel/bin/velisk_bench --benchmark_filter=Json
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/json/scan.h"

#include "bench_data.h"

namespace {

constexpr std::size_t kTargetBytes = 100u << 20;

using velisk::bench::Lcg;

// One array of records, one per line, about 250 bytes and 14 scalars each, with escapes
// in some strings and nesting three levels deep.
const std::string& json_records() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTargetBytes + 1024);
    Lcg rng{2024};
    out += "[\n";
    std::uint64_t id = 0;
    while (out.size() < kTargetBytes) {
      if (id != 0) out += ",\n";
      const auto n = rng.next();
      out += "  {\"id\": " + std::to_string(++id);
      out += ", \"name\": \"user " + std::to_string(n % 100000) + "\"";
      out += ", \"email\": \"u" + std::to_string(n % 7919) + "@example.org\"";
      out += ", \"address\": {\"street\": \"" + std::to_string(n % 200) + " rue de l\\u2019\\u00e9glise\"";
      out += ", \"city\": \"Paris\", \"geo\": {\"lat\": 48." + std::to_string(n % 10000) + ", \"lon\": 2." +
             std::to_string(n % 9999) + "}}";
      out += ", \"tags\": [\"a\", \"b\\\"q\", \"c\"], \"active\": ";
      out += (n & 1) ? "true" : "false";
      out += ", \"score\": null, \"ip\": \"10.0." + std::to_string(n % 255) + ".1\"}";
    }
    out += "\n]\n";
    return out;
  }();
  return text;
}

// The scan into one JsonScan reused from run to run, as a caller scanning many texts would.
void BM_JsonScanNestedRecords(benchmark::State& state) {
  const std::string& text = json_records();
  velisk::json::JsonScan scan;
  if (!velisk::json::scan_json(text, scan).ok()) return state.SkipWithError("the generated text does not scan");
  for (auto _ : state) {
    if (!velisk::json::scan_json(text, scan).ok()) state.SkipWithError("the generated text does not scan");
    benchmark::DoNotOptimize(scan.items.data());
  }
  state.counters["items"] = static_cast<double>(scan.items.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A fresh result each time: includes obtaining the memory for it.
void BM_JsonScanNestedRecordsFresh(benchmark::State& state) {
  const std::string& text = json_records();
  for (auto _ : state) {
    auto r = velisk::json::scan_json(text);
    if (!r.ok()) state.SkipWithError("the generated text does not scan");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The scan a pass makes: the values alone, 24 bytes each, into lists reused from run to run.
void BM_JsonScanNestedRecordsValues(benchmark::State& state) {
  const std::string& text = json_records();
  velisk::json::JsonValueScan scan;
  for (auto _ : state) {
    if (!velisk::json::scan_json_values(text, {}, scan).ok()) state.SkipWithError("the generated text does not scan");
    benchmark::DoNotOptimize(scan.values.data());
  }
  state.counters["values"] = static_cast<double>(scan.values.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What opening a document costs: the check that keeps nothing, and the scan
// that keeps the index of values and keys, fresh each time, as an open makes it.
void BM_JsonOpenCheck(benchmark::State& state) {
  const std::string& text = json_records();
  for (auto _ : state)
    if (!velisk::json::check_json(text).ok()) state.SkipWithError("the generated text does not scan");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JsonOpenIndex(benchmark::State& state) {
  const std::string& text = json_records();
  std::size_t bytes = 0;
  for (auto _ : state) {
    velisk::json::JsonValueIndex index;
    if (!velisk::json::index_json(text, index).ok()) state.SkipWithError("the generated text does not scan");
    bytes = index.footprint();
    benchmark::DoNotOptimize(index);
  }
  state.counters["index_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// 512 objects nested in one another, each with one 2,000-byte key: about 1 MB of text
// whose deepest path is as long as the text.
void BM_JsonScanDeepLongKeys(benchmark::State& state) {
  static const std::string text = [] {
    const std::string key(2000, 'k');
    std::string out;
    for (std::size_t i = 0; i < velisk::json::kMaxJsonDepth; ++i) out += "{\"" + key + "\":";
    out += "1" + std::string(velisk::json::kMaxJsonDepth, '}');
    return out;
  }();
  velisk::json::JsonScan scan;
  for (auto _ : state) {
    if (!velisk::json::scan_json(text, scan).ok()) state.SkipWithError("the generated text does not scan");
    benchmark::DoNotOptimize(scan.items.data());
  }
  state.counters["path_bytes"] = static_cast<double>(scan.path_footprint());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_JsonOpenCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonOpenIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonScanDeepLongKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonScanNestedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonScanNestedRecordsFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonScanNestedRecordsValues)->Unit(benchmark::kMillisecond);
