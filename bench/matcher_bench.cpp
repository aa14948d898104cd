// The word and global-value searches over 100 MB of generated records: the
// automaton with 1,000 and with 100,000 words, the text case-folded record by
// record as the free-text pass does it, the whole free-text pass, and 200,000
// global values.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench_data.h"
#include "core/engine/free_text.h"
#include "core/engine/free_text_matcher.h"
#include "core/engine/numbering.h"
#include "core/engine/search_text.h"
#include "core/search/literal_automaton.h"
#include "core/text/case_map.h"

namespace {

using namespace velisk;

constexpr std::size_t kTextBytes = 100u << 20;
constexpr std::size_t kVocabulary = 200000;
constexpr std::size_t kCommonFirst = 150000;  // words that no list holds
constexpr std::size_t kCommonCount = 5000;

// Lower-case words of 4 to 11 letters, one in thirty with an accented letter.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = [] {
    bench::Lcg rng{11};
    std::vector<std::string> w(kVocabulary);
    for (std::string& s : w) {
      bench::append_word(s, rng, 4, 8, "abcdefghijklmnopqrstuvwxyz");
      if (rng.next() % 30 == 0) s.insert(rng.next() % s.size(), rng.next() % 2 ? "\xc3\xa9" : "\xc3\xa8");
    }
    return w;
  }();
  return words;
}

std::string_view pick(bench::Lcg& rng) {
  const auto& v = vocabulary();
  const std::uint32_t r = rng.next() % 100;
  if (r == 0) return v[rng.next() % 1000];   // in both lists
  if (r < 3) return v[rng.next() % 100000];  // in the long list
  return v[kCommonFirst + rng.next() % kCommonCount];
}

void append_capitalized(std::string& out, std::string_view w) {
  out.push_back(static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 0x20 : w[0]));
  out.append(w.substr(1));
}

// What one record in ten adds to its comment: an e-mail address, a phone
// number, an IBAN, a NIR, a MAC or an IP address.
void append_identifier(std::string& t, bench::Lcg& rng) {
  switch (rng.next() % 6) {
    case 0:
      t += " ecrire a ";
      t.append(pick(rng));
      t += ".dupont@exemple.fr";
      break;
    case 1:
      t += " rappeler le 06 " + std::to_string(10 + rng.next() % 90) + " 34 56 " + std::to_string(10 + rng.next() % 90);
      break;
    case 2: t += " virement FR76 3000 6000 0112 3456 7890 189"; break;
    case 3: t += " assure 1 85 05 78 006 084 91"; break;
    case 4: t += " carte 00:1a:2b:3c:4d:" + std::to_string(10 + rng.next() % 90); break;
    default:
      t += " depuis 10.0." + std::to_string(rng.next() % 256) + "." + std::to_string(1 + rng.next() % 254);
      break;
  }
}

// Records "id;First Last;City;comment of six to thirteen words", names
// capitalized, one comment in ten with an identifier.
const std::string& records() {
  static const std::string text = [] {
    bench::Lcg rng{5};
    std::string t;
    t.reserve(kTextBytes + 256);
    for (std::uint64_t id = 1; t.size() < kTextBytes; ++id) {
      t += std::to_string(100000 + id);
      t.push_back(';');
      append_capitalized(t, pick(rng));
      t.push_back(' ');
      append_capitalized(t, pick(rng));
      t.push_back(';');
      append_capitalized(t, pick(rng));
      t.push_back(';');
      const std::uint32_t n = 6 + rng.next() % 8;
      for (std::uint32_t k = 0; k < n; ++k) {
        if (k) t.push_back(' ');
        t.append(pick(rng));
      }
      if (rng.next() % 10 == 0) append_identifier(t, rng);
      t.push_back('\n');
    }
    return t;
  }();
  return text;
}

std::vector<std::string_view> record_lines() {
  const std::string& t = records();
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < t.size();) {
    std::size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    lines.push_back(std::string_view(t).substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first `count` words, typed capitalized and searched lower-cased.
std::vector<std::string> lowered_word_list(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string typed;
    append_capitalized(typed, vocabulary()[i]);
    out.push_back(text::fold_case(typed));
  }
  return out;
}

void BM_BuildWordAutomaton(benchmark::State& state) {
  const auto words = lowered_word_list(static_cast<std::size_t>(state.range(0)));
  std::size_t states = 0, bytes = 0;
  for (auto _ : state) {
    auto built = search::LiteralAutomaton::build(words);
    if (!built) state.SkipWithError(built.error().message.c_str());
    states = built->state_count();
    bytes = built->memory_bytes();
  }
  state.counters["states"] = static_cast<double>(states);
  state.counters["table_MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_BuildWordAutomaton)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Lower-casing and the overlapping search, record by record.
void BM_WordSearchIgnoreCase(benchmark::State& state) {
  auto built = search::LiteralAutomaton::build(lowered_word_list(static_cast<std::size_t>(state.range(0))));
  const auto lines = record_lines();
  engine::SearchText search;
  std::vector<search::LiteralMatch> matches;
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::string_view line : lines) {
      search.assign_folded(line);
      matches.clear();
      built->find_all(search.text(), matches);
      found += matches.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
  state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_WordSearchIgnoreCase)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Lower-casing and the overlapping search over the whole text at once.
void BM_WordSearchIgnoreCaseWhole(benchmark::State& state) {
  auto built = search::LiteralAutomaton::build(lowered_word_list(static_cast<std::size_t>(state.range(0))));
  engine::SearchText search;
  search.assign_folded(records());  // the buffer's pages, once
  std::vector<search::LiteralMatch> matches;
  for (auto _ : state) {
    search.assign_folded(records());
    matches.clear();
    built->find_all(search.text(), matches);
    benchmark::DoNotOptimize(matches.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
  state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_WordSearchIgnoreCaseWhole)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The search alone over text already lower-cased.
void BM_WordSearchOnly(benchmark::State& state) {
  auto built = search::LiteralAutomaton::build(lowered_word_list(static_cast<std::size_t>(state.range(0))));
  const std::string lowered = text::fold_case(records());
  std::vector<search::LiteralMatch> matches;
  for (auto _ : state) {
    matches.clear();
    built->find_all(lowered, matches);
    benchmark::DoNotOptimize(matches.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lowered.size()));
  state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_WordSearchOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LowerRecords(benchmark::State& state) {
  const auto lines = record_lines();
  engine::SearchText search;
  for (auto _ : state) {
    for (std::string_view line : lines) search.assign_folded(line);
    benchmark::DoNotOptimize(search.text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
}
BENCHMARK(BM_LowerRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with white space collapsed, as the global values under normalize search it.
void BM_FoldRecordsCollapsingSpace(benchmark::State& state) {
  const auto lines = record_lines();
  engine::SearchText search;
  for (auto _ : state) {
    for (std::string_view line : lines) search.assign_folded(line, true);
    benchmark::DoNotOptimize(search.text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
}
BENCHMARK(BM_FoldRecordsCollapsingSpace)->Unit(benchmark::kMillisecond)->Iterations(3);

Seed bench_seed() {
  Seed s;
  s.fill(7);
  return s;
}

// The free-text pass over every record, each iteration on a fresh copy of
// `prepared`; the statistics of the last iteration.
engine::ResultStats free_text_records(benchmark::State& state, const engine::FreeTextMatcher& matcher,
                                      const MappingTable& prepared) {
  const auto lines = record_lines();
  engine::FreeTextScratch scratch;
  engine::ResultStats stats;
  for (auto _ : state) {
    state.PauseTiming();
    MappingTable table(prepared);
    stats = {};
    state.ResumeTiming();
    for (std::string_view line : lines) {
      engine::SpanReplacements map;
      auto done = engine::replace_free_text(matcher, line, map, table, stats, scratch);
      if (!done) state.SkipWithError(done.error().message.c_str());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
  return stats;
}

// The whole free-text pass record by record, with 1,000 words (ignore case),
// 10,000 global values (normalize) and every detection.
void BM_ReplaceFreeText(benchmark::State& state) {
  config::AnonConfig config;
  config.words_ignore_case = true;
  config.normalize = true;
  for (std::size_t i = 0; i < 1000; ++i) config.words.push_back({vocabulary()[i], "MOT_" + std::to_string(i)});
  for (config::PatternKind kind : {config::PatternKind::email, config::PatternKind::phoneFr, config::PatternKind::iban,
                                   config::PatternKind::nir, config::PatternKind::mac, config::PatternKind::ip})
    config.patterns.push_back({kind, true, "", 1});
  MappingTable prepared(bench_seed());
  for (std::size_t i = 0; i < 10000; ++i) {
    std::string name;
    append_capitalized(name, vocabulary()[1000 + i * 9]);
    engine::next_numbered_replacement(prepared, "CLIENT_", 1, name, name);
  }
  auto words = engine::build_word_matcher(config);
  auto matcher = engine::build_global_matcher(std::move(words).value(), prepared.entries(), {"num:CLIENT_"});
  const engine::ResultStats stats = free_text_records(state, *matcher, prepared);
  state.counters["words"] = static_cast<double>(stats.words_replaced);
  state.counters["global"] = static_cast<double>(stats.global_replaced);
  state.counters["detections"] = static_cast<double>(stats.patterns_replaced);
}
BENCHMARK(BM_ReplaceFreeText)->Unit(benchmark::kMillisecond)->Iterations(1);

// The global-value part of the pass record by record: 200,000 values under
// normalize (folded and white-space-collapsed search), no words, no detections.
void BM_GlobalValuesNormalized(benchmark::State& state) {
  config::AnonConfig config;
  config.normalize = true;
  MappingTable prepared(bench_seed());
  const auto& v = vocabulary();
  std::size_t values = 0;
  for (std::size_t i = 0; values < 200000; ++i) {
    std::string name;
    const std::size_t k = i % v.size();
    if (k >= kCommonFirst && k < kCommonFirst + kCommonCount) continue;
    append_capitalized(name, v[k]);
    if (i >= v.size()) {  // past the vocabulary: two-word names
      name.push_back(' ');
      append_capitalized(name, v[(k * 7 + 3) % kCommonFirst]);
    }
    engine::next_numbered_replacement(prepared, "CLIENT_", 1, name, name);
    ++values;
  }
  auto words = engine::build_word_matcher(config);
  auto matcher = engine::build_global_matcher(std::move(words).value(), prepared.entries(), {"num:CLIENT_"});
  if (!matcher) state.SkipWithError(matcher.error().message.c_str());
  const engine::ResultStats stats = free_text_records(state, *matcher, prepared);
  state.counters["global"] = static_cast<double>(stats.global_replaced);
}
BENCHMARK(BM_GlobalValuesNormalized)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
