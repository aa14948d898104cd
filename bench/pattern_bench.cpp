// Detection patterns over 100 MB of generated log and message lines, where
// about one line in ten holds an e-mail, a phone number, an IBAN or a NIR.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench_data.h"
#include "core/patterns/detection_patterns.h"

namespace {

// Times find_pattern_matches for four kinds of pattern over one shared text, which is built on
// first use and then only read. Each kind is run in two ways: find cuts the text into lines and
// searches them one by one, while find_whole hands over the full text in a single call. Both
// report throughput and the matches of one pass, so the two ways can be compared. A last case
// searches a single long token for e-mails.
const std::string& pattern_log_text() {
  // Built once, on the first call; the callers fetch it before their timed loop, so generation is
  // not measured.
  static const std::string text = [] {
    std::mt19937 gen(7);
    // The generator's result type may be wider than 32 bits; the cast makes each draw fit the %u
    // and %x conversions below.
    auto rng = [&gen] { return static_cast<unsigned>(gen()); };
    std::string t;
    t.reserve(100u << 20);
    // The draw below takes rng() % 6, so adding or removing a phrase means changing that 6 too.
    const char* phrases[] = {"Réponse envoyée au client, dossier clôturé après vérification",
                             "connection accepted from upstream, latency 12 ms, retries 0",
                             "Le paiement du 15/01/2024 a été reçu, montant 1 250,00 EUR",
                             "GET /api/v2/items?page=3&sort=desc 200 1532 bytes",
                             "Merci de rappeler le service après-vente avant vendredi",
                             "cache miss for key session:4521, refreshing from database"};
    char buf[512];
    unsigned line = 0;
    // The size is tested between lines, so the text ends on a whole line, at or just past 100 MiB.
    while (t.size() < (100u << 20)) {
      // Values 0 to 3 each pick one kind of match line, 1 in 40 apiece; the other 36 give filler.
      const unsigned r = rng() % 40;
      int n;
      const unsigned mm = line % 60, ss = (line / 60) % 60;
      if (r == 0)
        n = std::snprintf(buf, sizeof buf,
                          "2024-01-15 10:%02u:%02u INFO mail sent to jean.dupont%u@exemple.fr by support\n", mm, ss,
                          line % 1000);
      else if (r == 1)
        n = std::snprintf(buf, sizeof buf,
                          "2024-01-15 10:%02u:%02u INFO rappel demandé au 06 %02u %02u %02u %02u par le client\n", mm,
                          ss, rng() % 100, rng() % 100, rng() % 100, rng() % 100);
      else if (r == 2)
        n = std::snprintf(buf, sizeof buf,
                          "2024-01-15 10:%02u:%02u INFO virement vers FR76 3000 6000 0112 3456 7890 189 validé\n", mm,
                          ss);
      else if (r == 3)
        n = std::snprintf(buf, sizeof buf, "2024-01-15 10:%02u:%02u INFO assuré 1 85 05 78 006 084 91 enregistré\n", mm,
                          ss);
      else
        n = std::snprintf(buf, sizeof buf, "2024-01-15 10:%02u:%02u.%03u DEBUG worker-%u: %s (trace %08x)\n", mm, ss,
                          rng() % 1000, line % 16, phrases[rng() % 6], rng());
      // snprintf returns the full length even when it truncates, so a longer format must still fit
      // buf.
      t.append(buf, static_cast<std::size_t>(n));
      ++line;
    }
    return t;
  }();
  return text;
}

void find(benchmark::State& state, velisk::config::PatternKind kind) {
  const std::string& text = pattern_log_text();
  std::size_t found = 0;
  for (auto _ : state) {
    // Reset per pass, so the counter shows one pass and not the sum over iterations.
    found = 0;
    // Line splitting runs inside the timed loop and counts towards the result.
    velisk::bench::for_each_line(text, [&](std::string_view line) {
      auto r = velisk::find_pattern_matches(kind, line);
      if (!r)
        state.SkipWithError(r.error().message.c_str());
      else
        found += r->size();
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(found);
}

void find_whole(benchmark::State& state, velisk::config::PatternKind kind) {
  const std::string& text = pattern_log_text();
  std::size_t found = 0;
  for (auto _ : state) {
    auto r = velisk::find_pattern_matches(kind, text);
    if (!r)
      state.SkipWithError(r.error().message.c_str());
    else
      found = r->size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(found);
}

using K = velisk::config::PatternKind;
// BENCHMARK registers functions taking only the state, so each wrapper binds one kind.
void BM_PatternEmailPerLine(benchmark::State& s) { find(s, K::email); }
void BM_PatternPhonePerLine(benchmark::State& s) { find(s, K::phoneFr); }
void BM_PatternIbanPerLine(benchmark::State& s) { find(s, K::iban); }
void BM_PatternNirPerLine(benchmark::State& s) { find(s, K::nir); }
void BM_PatternEmailWhole(benchmark::State& s) { find_whole(s, K::email); }
void BM_PatternPhoneWhole(benchmark::State& s) { find_whole(s, K::phoneFr); }
void BM_PatternIbanWhole(benchmark::State& s) { find_whole(s, K::iban); }
void BM_PatternNirWhole(benchmark::State& s) { find_whole(s, K::nir); }
// A fixed count of three passes replaces the library's own choice.
BENCHMARK(BM_PatternEmailPerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternPhonePerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternIbanPerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternNirPerLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternEmailWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternPhoneWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternIbanWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatternNirWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

// One 350 KB dotted token after an '@', as a dump of host names may hold:
// every label is a place where the expression could end.
void BM_PatternEmailLongDottedToken(benchmark::State& state) {
  // Two bytes plus 175,000 times "a." make 350,002 bytes without a line feed.
  std::string text = "x@";
  for (int i = 0; i < 175000; ++i) text += "a.";
  std::size_t found = 0;
  for (auto _ : state) {
    auto r = velisk::find_pattern_matches(K::email, text);
    if (!r)
      state.SkipWithError(r.error().message.c_str());
    else
      found = r->size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(found);
}
// No fixed count here: the library picks the number of iterations.
BENCHMARK(BM_PatternEmailLongDottedToken)->Unit(benchmark::kMillisecond);

}  // namespace
