// Reading a call whose arguments hold many small objects: as the harness reads
// a whole line, and as the window reads the argument text the page posts.
//   build-rel/bin/velisk_bench --benchmark_filter=CallRead
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/call_line.h"
#include "platform/framework.h"

namespace {

// Times two readers on the same generated arguments, one object whose array holds 200,000 small
// objects. The first benchmark wraps that text in a call line and reads the whole line; the second
// reads the argument text alone. The text is built once, on first use, and both share it.
constexpr std::size_t kObjects = 200'000;

// {"junk":[{"a":0},{"a":0},…]}
const std::string& junk_args() {
  static const std::string text = [] {
    std::string out = "{\"junk\":[";
    // Each object takes 7 bytes and a comma, so 8 per object plus 2 for the closing brackets
    // covers the text without the string growing.
    out.reserve(out.size() + kObjects * 8 + 2);
    for (std::size_t i = 0; i < kObjects; ++i) {
      if (i != 0) out += ',';
      out += "{\"a\":0}";
    }
    out += "]}";
    return out;
  }();
  return text;
}

void BM_CallReadLineSmallObjects(benchmark::State& state) {
  const std::string line = "{\"id\":1,\"cmd\":\"table_info\",\"args\":" + junk_args() + "}";
  for (auto _ : state) {
    auto call = velisk::read_call_line(line);
    // args_error is looked at only once a call came back, so a line whose arguments failed stops
    // the run too, instead of being timed as a success.
    if (!call || call->args_error) state.SkipWithError("the line is not read as a call");
    benchmark::DoNotOptimize(call);
  }
  state.counters["objects"] = static_cast<double>(kObjects);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_CallReadArgsSmallObjects(benchmark::State& state) {
  const std::string& text = junk_args();
  for (auto _ : state) {
    auto args = velisk::platform::read_json_text(text);
    if (!args) state.SkipWithError("the arguments are not read");
    benchmark::DoNotOptimize(args);
  }
  state.counters["objects"] = static_cast<double>(kObjects);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_CallReadLineSmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallReadArgsSmallObjects)->Unit(benchmark::kMillisecond);
