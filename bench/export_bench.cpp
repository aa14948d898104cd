// Throughput of the result export formats on a large generated result.
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_BENCH=ON -DVELISK_DESKTOP=OFF
//   cmake --build build-rel --target velisk_bench
//   build-rel/bin/velisk_bench --benchmark_filter=Export
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/export/export_result.h"

#include "bench_data.h"

namespace {

using velisk::exports::ExportFormat;

constexpr std::size_t kTargetBytes = 256u << 20;

// A header and ten columns of numbers, words and quoted text, CRLF line ends.
const std::string& large_result() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTargetBytes + 256);
    out += "id;nom;prenom;ville;code;mail;note;montant;pays;commentaire\r\n";
    velisk::bench::Lcg rng{11};
    while (out.size() < kTargetBytes) {
      for (int col = 0; col < 10; ++col) {
        if (col != 0) out.push_back(';');
        if (col % 3 == 0) {
          out += std::to_string(rng.next() % 1000000);
        } else if (col == 9) {
          out.push_back('"');
          velisk::bench::append_word(out, rng, 4, 20, "abcdefghij klmnopqrstuvwxyz;");
          out.push_back('"');
        } else {
          velisk::bench::append_word(out, rng, 3, 10, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        }
      }
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

const velisk::engine::OutputSplit& semicolon_split() {
  static const velisk::engine::OutputSplit split{velisk::config::SepSemicolon{},
                                                 velisk::config::SplitConfig{velisk::config::SepAuto{}, true, 0, true}};
  return split;
}

// The output buffer is reused from run to run, as the split benchmarks reuse
// their lists: what is measured is the export, not the first touch of fresh
// pages (which the Fresh variants show).
void export_bench(benchmark::State& state, std::vector<std::uint64_t> columns, ExportFormat format) {
  const std::string& text = large_result();
  const std::size_t cap = std::numeric_limits<std::size_t>::max();
  std::string out;
  velisk::exports::export_result(out, text, semicolon_split(), {}, columns, true, format, cap);
  for (auto _ : state) {
    velisk::exports::export_result(out, text, semicolon_split(), {}, columns, true, format, cap);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["out_MB"] = static_cast<double>(out.size()) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A new output each time, as a command makes it.
void BM_ExportCsvSubsetFresh(benchmark::State& state) {
  const std::string& text = large_result();
  const std::vector<std::uint64_t> columns = {0, 2, 5, 9};
  for (auto _ : state) {
    const std::string out =
        velisk::exports::export_result(text, semicolon_split(), {}, columns, true, ExportFormat::csv);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Four of the ten columns, the last one among them: the csv form copies slices.
void BM_ExportCsvSubset(benchmark::State& state) { export_bench(state, {0, 2, 5, 9}, ExportFormat::csv); }
// Every column: each record is copied whole.
void BM_ExportCsvEveryColumn(benchmark::State& state) {
  export_bench(state, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ExportFormat::csv);
}
void BM_ExportExcelSubset(benchmark::State& state) { export_bench(state, {0, 2, 5, 9}, ExportFormat::excel); }
void BM_ExportMarkdownSubset(benchmark::State& state) { export_bench(state, {0, 2, 5, 9}, ExportFormat::markdown); }

BENCHMARK(BM_ExportCsvSubset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsvEveryColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportExcelSubset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMarkdownSubset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsvSubsetFresh)->Unit(benchmark::kMillisecond);

}  // namespace
