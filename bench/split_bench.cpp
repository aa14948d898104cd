// Throughput of record splitting and separator detection on generated CSV.
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_BENCH=ON -DVELISK_DESKTOP=OFF
//   cmake --build build-rel --target velisk_bench
//   build-rel/bin/velisk_bench --benchmark_filter='Split|Detect'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/detect/detect.h"
#include "core/split/cell_text.h"
#include "core/split/records.h"
#include "core/split/split_line.h"

#include "bench_data.h"

namespace {

using velisk::split::Delimited;

constexpr std::size_t kTargetBytes = 100u << 20;

using velisk::bench::Lcg;

void append_word(std::string& out, Lcg& rng, std::size_t min, std::size_t spread) {
  velisk::bench::append_word(out, rng, min, spread, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
}

// Ten columns: numbers, names, e-mail-like and free-text cells, CRLF line ends.
const std::string& unquoted_csv() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTargetBytes + 256);
    Lcg rng{42};
    while (out.size() < kTargetBytes) {
      for (int col = 0; col < 10; ++col) {
        if (col != 0) out.push_back(',');
        if (col % 3 == 0) {
          out += std::to_string(rng.next() % 1000000);
        } else {
          append_word(out, rng, 3, 12);
        }
      }
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

// The same shape with every text cell quoted; some hold commas, doubled quotes or a line break.
const std::string& quoted_csv() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTargetBytes + 256);
    Lcg rng{7};
    while (out.size() < kTargetBytes) {
      for (int col = 0; col < 10; ++col) {
        if (col != 0) out.push_back(',');
        if (col % 3 == 0) {
          out += std::to_string(rng.next() % 1000000);
          continue;
        }
        out.push_back('"');
        append_word(out, rng, 2, 8);
        switch (rng.next() % 50) {
          case 0: out += ", "; break;
          case 1: out += "\"\""; break;
          case 2: out += "\r\n"; break;
          default: break;
        }
        append_word(out, rng, 1, 6);
        out.push_back('"');
      }
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

// Every line closes the quote left open by the line before and opens a new one, so each
// line is tried against the fifty after it: the worst case of joining.
const std::string& hostile_quotes() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTargetBytes + 64);
    while (out.size() < kTargetBytes) out += "b\",c,\"d\n";
    return out;
  }();
  return text;
}

void split_records_bench(benchmark::State& state, const std::string& text, bool quotes) {
  const velisk::split::SplitShape split_shape = Delimited{",", quotes};
  std::vector<velisk::split::SplitRecord> records;
  velisk::split::split_records(text, split_shape, records);  // warm-up: the list has its capacity
  for (auto _ : state) {
    velisk::split::split_records(text, split_shape, records);
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["records"] = static_cast<double>(records.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SplitRecordsUnquotedCsv(benchmark::State& state) { split_records_bench(state, unquoted_csv(), true); }
void BM_SplitRecordsUnquotedCsvQuotesOff(benchmark::State& state) { split_records_bench(state, unquoted_csv(), false); }
void BM_SplitRecordsQuotedCsv(benchmark::State& state) { split_records_bench(state, quoted_csv(), true); }
void BM_SplitRecordsHostileQuotes(benchmark::State& state) { split_records_bench(state, hostile_quotes(), true); }

// Records and every record's cells, with the lists reused from record to record.
void split_cells_bench(benchmark::State& state, const std::string& text) {
  const velisk::split::SplitShape split_shape = Delimited{",", true};
  velisk::split::LineSplit cells;
  std::uint64_t total = 0;
  for (auto _ : state) {
    velisk::split::RecordReader reader(text, split_shape);
    total = 0;
    while (reader.next(cells)) total += cells.cells.size();
    benchmark::DoNotOptimize(total);
  }
  state.counters["cells"] = static_cast<double>(total);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SplitCellsUnquotedCsv(benchmark::State& state) { split_cells_bench(state, unquoted_csv()); }
void BM_SplitCellsQuotedCsv(benchmark::State& state) { split_cells_bench(state, quoted_csv()); }

// Cells with their values, as a reader of every cell would take them.
void BM_SplitCellTextQuotedCsv(benchmark::State& state) {
  const std::string& text = quoted_csv();
  const velisk::split::SplitShape split_shape = Delimited{",", true};
  velisk::split::LineSplit cells;
  velisk::split::CellText value;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    velisk::split::RecordReader reader(text, split_shape);
    bytes = 0;
    while (auto r = reader.next(cells)) {
      for (const auto& c : cells.cells) {
        velisk::split::cell_text(r->text, c.start, c.end, true, value);
        bytes += value.text.size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DetectAndSplitQuotedCsv(benchmark::State& state) {
  const std::string& text = quoted_csv();
  velisk::config::SplitConfig settings;  // automatic separator, quotes on
  settings.has_header = true;
  velisk::detect::SplitResult result;
  velisk::detect::detect_and_split(text, settings, result);  // warm-up, as above
  for (auto _ : state) {
    velisk::detect::detect_and_split(text, settings, result);
    benchmark::DoNotOptimize(result.records.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_SplitRecordsUnquotedCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRecordsUnquotedCsvQuotesOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRecordsQuotedCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRecordsHostileQuotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitCellsUnquotedCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitCellsQuotedCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitCellTextQuotedCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectAndSplitQuotedCsv)->Unit(benchmark::kMillisecond);
