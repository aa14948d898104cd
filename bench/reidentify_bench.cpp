// Restoring the real values in a long answer, and the automaton that finds
// the replacements. BM_ReidentifyFiles runs over the files that
// bench/reidentify_vs_grep.sh writes, named by VELISK_REID_TEXT (the answer)
// and VELISK_REID_TABLE (one entry a line: kind, replacement and original,
// separated by tabs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/mapping/mapping_table.h"
#include "core/reid/reidentify.h"
#include "core/search/literal_automaton.h"

namespace {

using namespace velisk;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

MappingTable read_table(const std::string& lines) {
  MappingTable table(Seed{});
  std::string_view rest(lines);
  while (!rest.empty()) {
    const std::size_t eol = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(std::min(eol + 1, rest.size()));
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) continue;
    table.append_entry(line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1));
  }
  return table;
}

void BM_ReidentifyFiles(benchmark::State& state) {
  const char* text_path = std::getenv("VELISK_REID_TEXT");
  const char* table_path = std::getenv("VELISK_REID_TABLE");
  if (!text_path || !table_path) {
    state.SkipWithError("VELISK_REID_TEXT and VELISK_REID_TABLE name the files to restore");
    return;
  }
  const std::string text = read_file(text_path);
  const MappingTable table = read_table(read_file(table_path));
  reid::ReidentifyResult r;
  for (auto _ : state) {
    r = reid::reidentify(text, table.entries());
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["entries"] = static_cast<double>(table.entries().size());
  state.counters["replaced"] = static_cast<double>(r.replaced);
  state.counters["unknown"] = static_cast<double>(r.unknown.size());
  state.counters["near"] = static_cast<double>(r.near.size());
  state.counters["ambiguous"] = static_cast<double>(r.ambiguous.size());
}
BENCHMARK(BM_ReidentifyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The exact pass's automaton for a table of a million numbered and word
// replacements; its memory is what a scan reads.
void BM_BuildReplacementAutomaton(benchmark::State& state) {
  std::vector<std::string> replacements;
  const auto n = static_cast<std::size_t>(state.range(0));
  replacements.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    replacements.push_back(i % 5 == 4 ? "NOM_" + std::to_string(i * 2654435761u % 100000007u)
                                      : "CLIENT_" + std::to_string(i + 1));
  std::size_t memory = 0, states = 0;
  for (auto _ : state) {
    auto built = search::LiteralAutomaton::build(replacements);
    if (!built) {
      state.SkipWithError(built.error().message.c_str());
      return;
    }
    memory = built->memory_bytes();
    states = built->state_count();
    benchmark::DoNotOptimize(memory);
  }
  state.counters["MiB"] = static_cast<double>(memory) / (1 << 20);
  state.counters["states"] = static_cast<double>(states);
}
BENCHMARK(BM_BuildReplacementAutomaton)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
