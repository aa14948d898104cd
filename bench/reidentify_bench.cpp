// Restoring the real values in a long answer, and the automaton that finds
// the replacements. BM_ReidentifyFiles (the index built by each call) and
// BM_ReidentifyKeptIndex (the index kept) run over the files that
// bench/reidentify_vs_grep.sh writes, named by VELISK_REID_TEXT (the answer)
// and VELISK_REID_TABLE (one entry a line: kind, replacement and original,
// separated by tabs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/thread_runner.h"
#include "bench_data.h"
#include "commands/reidentify_command.h"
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

// The answer restored with the index built by the call (`kept` false: every
// pass and search included) or kept from an earlier call.
void restore_files(benchmark::State& state, bool kept) {
  const char* text_path = std::getenv("VELISK_REID_TEXT");
  const char* table_path = std::getenv("VELISK_REID_TABLE");
  if (!text_path || !table_path) {
    state.SkipWithError("VELISK_REID_TEXT and VELISK_REID_TABLE name the files to restore");
    return;
  }
  const std::string text = read_file(text_path);
  const MappingTable table = read_table(read_file(table_path));
  const std::optional<reid::RestoreIndex> index =
      kept ? std::optional(reid::RestoreIndex::build(table.entries())) : std::nullopt;
  // The program's threads for a long text (VELISK_RUN_THREADS=1 for one).
  ThreadRunner runner(ThreadRunner::machine_threads());
  reid::ReidentifyResult r;
  for (auto _ : state) {
    if (index) {
      r = reid::reidentify(text, table.entries(), *index, runner);
    } else {
      const reid::RestoreIndex built = reid::RestoreIndex::build(table.entries());
      r = reid::reidentify(text, table.entries(), built, runner);
    }
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["entries"] = static_cast<double>(table.entries().size());
  state.counters["replaced"] = static_cast<double>(r.replaced);
  state.counters["unknown"] = static_cast<double>(r.unknown.size());
  state.counters["near"] = static_cast<double>(r.near.size());
  state.counters["ambiguous"] = static_cast<double>(r.ambiguous.size());
}

void BM_ReidentifyFiles(benchmark::State& state) { restore_files(state, false); }
// The CPU time is the process's, its threads included.
BENCHMARK(BM_ReidentifyFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReidentifyKeptIndex(benchmark::State& state) { restore_files(state, true); }
BENCHMARK(BM_ReidentifyKeptIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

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

// A table like the one reidentify_vs_grep.sh writes: four in five entries
// numbered CLIENT_, the rest words and MAC addresses.
void fill_table(MappingTable& table, std::size_t entries) {
  bench::Lcg rng{entries};
  const std::size_t numbered = entries * 4 / 5;
  for (std::size_t i = 0; i < numbered; ++i)
    table.append_entry("num:CLIENT_", "CLIENT_" + std::to_string(i + 1), "Nom" + std::to_string(i) + " Pr\xc3\xa9nom");
  char mac[32];
  for (std::size_t i = 0; i < entries - numbered; ++i) {
    if (i % 3 == 2) {
      std::snprintf(mac, sizeof mac, "02:1A:2B:%02X:%02X:%02X", unsigned(i >> 16 & 255), unsigned(i >> 8 & 255),
                    unsigned(i & 255));
      table.append_entry("mac", mac, "00:11:22:33:44:55");
    } else {
      std::string word = "NOM_";
      bench::append_word(word, rng, 6, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
      table.append_entry("mot", word, "Personne " + std::to_string(i));
    }
  }
}

// Words, one in eight a token of the table: most exact, some in another case,
// with another separator, or unknown.
std::string answer_text(const MappingTable& table, std::size_t bytes, std::uint64_t seed) {
  bench::Lcg rng{seed};
  const TableEntries& entries = table.entries();
  std::string out;
  for (std::size_t k = 0; out.size() < bytes; ++k) {
    if (k % 8 == 7 && !entries.empty()) {
      std::string token(entries[rng.next() % entries.size()].replacement);
      const std::uint32_t pick = rng.next() % 100;
      if (pick >= 85 && pick < 90) {
        for (char& c : token) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      } else if (pick >= 90 && pick < 95) {
        for (char& c : token) c = c == '_' ? '-' : c;
      } else if (pick >= 95) {
        token = "CLIENT_" + std::to_string(entries.size() + 1 + rng.next() % 1000);
      }
      out += token;
    } else {
      bench::append_word(out, rng, 3, 8, "abcdefghijklmnopqrstuvwxyz");
      if (rng.next() % 40 == 0) out += "\xc3\xa9t\xc3\xa9";
    }
    out.push_back(k % 12 == 11 ? '\n' : ' ');
  }
  return out;
}

// A 10 KB answer against a table of a million entries, through the command's
// work as the window asks for it: every call after the first one.
void BM_RestoreAnswerLargeTable(benchmark::State& state) {
  auto app = std::make_shared<AppState>(Seed{});
  std::string text;
  {
    auto table = app->table.lock();
    fill_table((*table)->table, static_cast<std::size_t>(state.range(0)));
    ++(*table)->changes;
    text = answer_text((*table)->table, 10 * 1024, 3);
  }
  auto first = commands::reidentify_job(text, app);  // the one call that may build
  if (!first) return state.SkipWithError("restore failed");
  std::uint64_t replaced = 0;
  for (auto _ : state) {
    auto r = commands::reidentify_job(text, app);
    replaced = r ? r->replaced : 0;
    benchmark::DoNotOptimize(replaced);
  }
  state.counters["replaced"] = static_cast<double>(replaced);
}
BENCHMARK(BM_RestoreAnswerLargeTable)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first call after a change of that table: its index is built.
void BM_RestoreAnswerLargeTableFirst(benchmark::State& state) {
  auto app = std::make_shared<AppState>(Seed{});
  std::string text;
  {
    auto table = app->table.lock();
    fill_table((*table)->table, static_cast<std::size_t>(state.range(0)));
    text = answer_text((*table)->table, 10 * 1024, 3);
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (auto table = app->table.lock()) ++(*table)->changes;
    state.ResumeTiming();
    auto r = commands::reidentify_job(text, app);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RestoreAnswerLargeTableFirst)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

// 4 MiB of backslashes against 4 MiB of ordinary answer text, 1,000 entries.
void BM_RestoreBackslashes(benchmark::State& state) {
  MappingTable table(Seed{});
  fill_table(table, 1000);
  const std::size_t bytes = std::size_t{4} << 20;
  const std::string text = state.range(0) == 0 ? answer_text(table, bytes, 5) : std::string(bytes, '\\');
  for (auto _ : state) {
    auto r = reid::reidentify(text, table.entries());
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(state.range(0) == 0 ? "ordinary" : "backslashes");
}
BENCHMARK(BM_RestoreBackslashes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
