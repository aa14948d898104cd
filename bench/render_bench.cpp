// A decision on a 1 GiB result: the identifiers issued under the table lock,
// then the resolved text rebuilt without it; once with a few unrecognised
// cells and irregular lines (into a fresh buffer, as a decision does, and into
// one already touched), once with a cell on every line. And the memory a
// save of a 1 GiB UTF-8 result takes beyond the stored text, without a column
// choice: written as it is stored, against a UTF-8 file with a mark, which
// needs a copy. VELISK_BENCH_RESULT_MIB sets a smaller size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/issued_fallbacks.h"
#include "app/path_admission.h"
#include "commands/save_commands.h"

namespace {

using namespace velisk;
using engine::CellForm;
using engine::ResolutionState;

std::size_t result_bytes() {
  const char* mib = std::getenv("VELISK_BENCH_RESULT_MIB");
  return (mib ? std::strtoull(mib, nullptr, 10) : 1024) << 20;
}

// Records "name;value;filler" of 64 bytes. Every `cell_every`-th line has an
// unreadable MAC value (one of 1,000), every `line_every`-th is irregular.
StoredResult big_result(std::size_t cell_every, std::size_t line_every) {
  constexpr std::size_t kLine = 64;
  const std::size_t lines = result_bytes() / kLine;
  StoredResult r;
  r.output.reserve(lines * kLine);
  std::string line;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t start = r.output.size();
    // Appended piece by piece: GCC 12 warns wrongly of an overlap in "n" + std::to_string(i).
    line.assign(1, 'n');
    line += std::to_string(i);
    line += ';';
    const bool cell = i % cell_every == 0;
    std::string value = cell ? std::string(1, 'v') : std::string("00:11:22:33:44:55");
    if (cell) value += std::to_string(i % 1000);
    const std::size_t value_at = start + line.size();
    line += value;
    line += ';';
    if (i % line_every == line_every - 1) line += ";extra";
    line.resize(kLine - 1, 'x');
    line += '\n';
    r.output += line;
    if (cell) r.unrecognized_cells.push_back({CellForm::Plain, 0, value, value_at, value_at + value.size(), true});
    if (i % line_every == line_every - 1) r.irregular_spans.push_back({start, r.output.size()});
  }
  r.irregular_state = ResolutionState::Applied;
  r.unrecognized_state = ResolutionState::Applied;
  return r;
}

void resolve_render(benchmark::State& state, std::size_t cell_every, std::size_t line_every) {
  const StoredResult result = big_result(cell_every, line_every);
  for (auto _ : state) {
    state.PauseTiming();
    StoredResult copy = result;
    MappingTable table(Seed{});
    state.ResumeTiming();
    IssuedFallbacks fallbacks;
    fallbacks.issue(copy, table);
    StoredResult decided = apply_resolutions(std::move(copy), fallbacks);
    benchmark::DoNotOptimize(decided.resolved->data());
    state.PauseTiming();
    decided = StoredResult{};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.output.size()));
  state.counters["cells"] = static_cast<double>(result.unrecognized_cells.size());
}

void BM_ResolveFewCells(benchmark::State& state) { resolve_render(state, 1000, 5000); }
void BM_ResolveCellOnEveryLine(benchmark::State& state) { resolve_render(state, 1, 5000); }

// The same rebuilding into a buffer whose pages are touched already: the
// rendering's own speed, without the first touch of 1 GiB of fresh memory.
class ReusedSink final : public RenderSink {
 public:
  explicit ReusedSink(std::string& out) : out_(out) {}
  void append(std::string_view piece) override { out_.append(piece); }

 private:
  std::string& out_;
};

void BM_ResolveFewCellsIntoTouchedBuffer(benchmark::State& state) {
  const StoredResult result = big_result(1000, 5000);
  std::string out(result.output.size(), '\0');
  for (auto _ : state) {
    MappingTable table(Seed{});
    IssuedFallbacks fallbacks;
    fallbacks.issue(result, table);
    out.clear();
    ReusedSink sink(out);
    render_resolved_output(result, false, fallbacks, sink);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.output.size()));
}

std::uint64_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == field) {
      std::uint64_t kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

// The peak resident memory of one save, beyond what was resident before it.
void save_peak(benchmark::State& state, text::TextEncoding encoding) {
  AppState app(Seed{});
  {
    StoredResult r;
    r.output.assign(result_bytes(), 'a');
    for (std::size_t at = 63; at < r.output.size(); at += 64) r.output[at] = '\n';
    r.encoding = encoding;
    (**app.results.lock())[1] = std::make_shared<const StoredResult>(std::move(r));
  }
  const std::string path = "/var/tmp/velisk-render-bench-" + std::to_string(::getpid()) + ".csv";
  (void)allow_path(app, PathSet::Write, path);
  std::int64_t extra_kib = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
    const auto before = static_cast<std::int64_t>(status_kib("VmRSS:"));
    auto saved = commands::run_save_result_job(app, 1, path, std::nullopt);
    if (!saved) state.SkipWithError("save failed");
    // The kernel's counts lag by a few pages: a save that adds nothing may read a little below.
    extra_kib = std::max(extra_kib, static_cast<std::int64_t>(status_kib("VmHWM:")) - before);
  }
  ::unlink(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result_bytes()));
  state.counters["peak_beyond_text_MiB"] = static_cast<double>(extra_kib) / 1024.0;
}

void BM_SaveUtf8Peak(benchmark::State& state) { save_peak(state, text::TextEncoding::utf8); }
void BM_SaveUtf8BomPeak(benchmark::State& state) { save_peak(state, text::TextEncoding::utf8Bom); }

}  // namespace

BENCHMARK(BM_ResolveFewCells)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResolveFewCellsIntoTouchedBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResolveCellOnEveryLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveUtf8Peak)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveUtf8BomPeak)->Unit(benchmark::kMillisecond)->Iterations(1);
