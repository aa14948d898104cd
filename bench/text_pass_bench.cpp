// The whole text pass over 100 MB of generated CSV records of people:
// (a) three numbered columns, (b) the same with a list of 1,000 words,
// (c) the same with every detection on as well; and the three columns given a
// fixed value, which leaves out the table's work. The e-mail column and the
// identifiers are nearly all distinct, so most numbered values are new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/engine/progress.h"
#include "core/pass/text_pass.h"

namespace {

using namespace velisk;

constexpr std::size_t kTextBytes = 100u << 20;
// Lower case only: the capitals in word_list and the small initials in people_csv are computed
// from that.
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";

// The same seed gives the same words, so each list has a seed of its own. Words are drawn
// independently and may repeat.
std::vector<std::string> word_list(std::uint64_t seed, std::size_t count, bool capitalized) {
  bench::Lcg rng{seed};
  std::vector<std::string> out(count);
  for (std::string& w : out) {
    bench::append_word(w, rng, 4, 7, kLetters);
    // Shifts a lower-case ASCII letter to its capital, "k" to "K"; the word must not be empty.
    if (capitalized) w[0] = static_cast<char>(w[0] - 'a' + 'A');
  }
  return out;
}

// Shared by two users that must agree: with_words takes the first 1,000 as its word list, and
// people_csv draws its comments from those and from the other 49,000.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = word_list(21, 50000, false);
  return words;
}

std::string two_digits(bench::Lcg& rng) {
  const std::uint32_t n = rng.next() % 100;
  // Keeps the leading zero: 7 gives "07".
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string hex_byte(bench::Lcg& rng) {
  constexpr std::string_view hex = "0123456789abcdef";
  const std::uint32_t n = rng.next() % 256;
  // High half first: 171 is 10 * 16 + 11 and gives "ab".
  return std::string{hex[n >> 4], hex[n & 15]};
}

// "id;first;last;e-mail;phone;ip;mac;comment": 2,000 first names, 20,000
// last names, the comment four to eleven words of which one in a hundred is
// in the word list.
const std::string& people_csv() {
  static const std::string text = [] {
    const auto first = word_list(3, 2000, true);
    const auto last = word_list(4, 20000, true);
    const auto domains = word_list(5, 50, false);
    bench::Lcg rng{9};
    std::string t;
    t.reserve(kTextBytes + 512);
    t += "id;prenom;nom;mail;telephone;ip;mac;commentaire\n";
    for (std::uint64_t id = 1; t.size() < kTextBytes; ++id) {
      const std::string& f = first[rng.next() % first.size()];
      const std::string& l = last[rng.next() % last.size()];
      t += std::to_string(id);
      t += ';' + f + ';' + l + ';';
      // The address repeats the names with small initials. With a std::string argument, append(f,
      // 1) adds everything from position 1 on, not one character: "Kev" gives "k" and then "ev".
      t += static_cast<char>(f[0] - 'A' + 'a');
      t.append(f, 1);
      t += '.';
      t += static_cast<char>(l[0] - 'A' + 'a');
      t.append(l, 1);
      t += '@' + domains[rng.next() % domains.size()] + ".fr;";
      t += "06 " + two_digits(rng) + ' ' + two_digits(rng) + ' ' + two_digits(rng) + ' ' + two_digits(rng) + ';';
      // The last number stays within 1 to 254, so the address never ends in 0 or 255.
      t += "10." + std::to_string(rng.next() % 256) + '.' + std::to_string(rng.next() % 256) + '.' +
           std::to_string(1 + rng.next() % 254) + ';';
      t += "00:1a:2b:" + hex_byte(rng) + ':' + hex_byte(rng) + ':' + hex_byte(rng) + ';';
      const std::uint32_t n = 4 + rng.next() % 8;
      for (std::uint32_t k = 0; k < n; ++k) {
        if (k) t += ' ';
        // One draw in a hundred takes a listed word, index 0 to 999; the others take index 1000 to
        // 49999. The bounds go with the vocabulary's size and with the 1,000 words of with_words,
        // and must change with them.
        t += rng.next() % 100 == 0 ? vocabulary()[rng.next() % 1000] : vocabulary()[1000 + rng.next() % 49000];
      }
      t += '\n';
    }
    return t;
  }();
  return text;
}

config::AnonConfig numbered_columns() {
  config::AnonConfig c;
  c.split = config::SplitConfig{config::SepSemicolon{}, true, 0, true};
  // Columns count from 0: 1, 2 and 3 are prenom, nom and mail, and id, column 0, has no rule.
  c.columns = {{1, std::nullopt, config::ModeNumbering{"PRENOM_", 1}},
               {2, std::nullopt, config::ModeNumbering{"NOM_", 1}},
               {3, std::nullopt, config::ModeNumbering{"MAIL_", 1}}};
  return c;
}

// The same columns given a fixed value: the pass without the table's work.
config::AnonConfig fixed_values() {
  // Starts from the numbered rules and changes their mode alone, so both runs treat the same cells
  // and their difference comes from the mode.
  config::AnonConfig c = numbered_columns();
  for (config::ColumnRule& rule : c.columns) rule.mode = config::ModeFixed{"X"};
  return c;
}

config::AnonConfig with_words() {
  config::AnonConfig c = numbered_columns();
  // These are the very words that people_csv scatters through the comments; they become MOT_0 to
  // MOT_999.
  for (std::size_t i = 0; i < 1000; ++i) c.words.push_back({vocabulary()[i], "MOT_" + std::to_string(i)});
  return c;
}

config::AnonConfig with_detections() {
  // Built on the word list, so this run adds the detections to the work of the one before. The
  // generated rows have e-mail, phone, MAC and IP columns but none for iban or nir, which
  // therefore mostly cost their search.
  config::AnonConfig c = with_words();
  for (config::PatternKind kind : {config::PatternKind::email, config::PatternKind::phoneFr, config::PatternKind::iban,
                                   config::PatternKind::nir, config::PatternKind::mac, config::PatternKind::ip})
    c.patterns.push_back({kind, true, "", 1});
  return c;
}

// Drops every event, so the cost of showing progress stays out of the figures.
class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent) override {}
};

void run_pass(benchmark::State& state, const config::AnonConfig& config) {
  const std::string& text = people_csv();
  Seed seed;
  seed.fill(7);
  std::atomic<bool> cancel{false};
  NullChannel channel;
  engine::ResultStats stats;
  for (auto _ : state) {
    // A new table for each iteration: one kept from the iteration before would already hold the
    // values, and the pass would find entries instead of creating them. Its construction and
    // destruction are timed too.
    MappingTable table(seed);
    engine::ProgressReporter reporter(cancel, channel);
    auto done = pass::run_text_pass(text, config, table, reporter);
    if (!done) {
      state.SkipWithError(done.error().message.c_str());
      // Leaving the loop is required, since the lines below read a result that a failed pass does
      // not have.
      break;
    }
    // Kept for the counters after the loop, which therefore show the last iteration, not a sum.
    stats = std::move(done->stats);
    benchmark::DoNotOptimize(done->output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["cells"] = static_cast<double>(stats.cells_replaced);
  state.counters["entries"] = static_cast<double>(stats.new_entries);
  state.counters["words"] = static_cast<double>(stats.words_replaced);
  state.counters["detections"] = static_cast<double>(stats.patterns_replaced);
}

void BM_TextPassNumberedColumns(benchmark::State& state) { run_pass(state, numbered_columns()); }
void BM_TextPassFixedValues(benchmark::State& state) { run_pass(state, fixed_values()); }
void BM_TextPassWithWords(benchmark::State& state) { run_pass(state, with_words()); }
void BM_TextPassEveryDetection(benchmark::State& state) { run_pass(state, with_detections()); }

BENCHMARK(BM_TextPassNumberedColumns)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TextPassFixedValues)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TextPassWithWords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TextPassEveryDetection)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
