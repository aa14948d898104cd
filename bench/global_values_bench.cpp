// The global-value search over the files that bench/global_values_vs_grep.sh
// writes, named by VELISK_GLOBAL_TEXT (text already folded, as the pass
// searches it) and VELISK_GLOBAL_VALUES (the folded values, one a line): the
// automaton's build, and its search over the whole text and cell by cell, as
// the free-text pass asks for it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/search/literal_automaton.h"

namespace {

using namespace velisk;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Files {
  std::string text;
  std::string values_bytes;
  std::vector<std::string_view> values;
  bool ok = false;
};

const Files& files() {
  static const Files f = [] {
    Files out;
    const char* text = std::getenv("VELISK_GLOBAL_TEXT");
    const char* values = std::getenv("VELISK_GLOBAL_VALUES");
    if (!text || !values) return out;
    out.text = read_file(text);
    out.values_bytes = read_file(values);
    std::string_view rest(out.values_bytes);
    while (!rest.empty()) {
      const std::size_t eol = std::min(rest.find('\n'), rest.size());
      if (eol > 0) out.values.push_back(rest.substr(0, eol));
      rest.remove_prefix(std::min(eol + 1, rest.size()));
    }
    out.ok = true;
    return out;
  }();
  return f;
}

bool have_files(benchmark::State& state) {
  if (files().ok) return true;
  state.SkipWithError("VELISK_GLOBAL_TEXT and VELISK_GLOBAL_VALUES name the files to search");
  return false;
}

// The build on one thread (arg 0), or with its steps on that many threads.
void BM_GlobalValuesBuild(benchmark::State& state) {
  if (!have_files(state)) return;
  const auto threads = static_cast<std::size_t>(state.range(0));
  search::AutomatonLimits limits;
  if (threads > 1) {
    limits.threads = threads;
    limits.parallel = [threads](std::size_t count, const std::function<void(std::size_t)>& task) {
      std::atomic<std::size_t> next{0};
      std::vector<std::thread> pool;
      for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
          for (std::size_t k; (k = next.fetch_add(1)) < count;) task(k);
        });
      for (std::thread& t : pool) t.join();
    };
  }
  std::size_t states = 0, bytes = 0;
  for (auto _ : state) {
    auto built = search::LiteralAutomaton::build(files().values, limits);
    if (!built) return state.SkipWithError(built.error().message.c_str());
    states = built->state_count();
    bytes = built->memory_bytes();
  }
  state.counters["values"] = static_cast<double>(files().values.size());
  state.counters["states"] = static_cast<double>(states);
  state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_GlobalValuesBuild)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

// Every match over the whole text (arg 0), or over each cell of a line, the
// cells cut at commas and line ends (arg 1).
void BM_GlobalValuesSearch(benchmark::State& state) {
  if (!have_files(state)) return;
  auto built = search::LiteralAutomaton::build(files().values);
  if (!built) return state.SkipWithError(built.error().message.c_str());
  const std::string_view text = files().text;
  std::vector<std::string_view> cells;
  if (state.range(0) == 1) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == ',' || text[i] == '\n') {
        if (i > start) cells.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    if (start < text.size()) cells.push_back(text.substr(start));
  }
  std::vector<search::LiteralMatch> matches;
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    if (state.range(0) == 0) {
      matches.clear();
      built->find_all(text, matches);
      found = matches.size();
    } else {
      for (std::string_view cell : cells) {
        matches.clear();
        built->find_all(cell, matches);
        found += matches.size();
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(found);
  state.SetLabel(state.range(0) == 0 ? "whole text" : "cell by cell");
}
BENCHMARK(BM_GlobalValuesSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
