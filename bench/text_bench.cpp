// Decoding throughput on generated files of 128 MiB.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF -DVELISK_BENCH=ON
//   cmake --build build-rel --target velisk_bench
//   build-rel/bin/velisk_bench --benchmark_filter=BM_Decode
//
// decode_text consumes its buffer, so each iteration gets a fresh copy made
// while the clock is stopped. The decoders that build a new text pay for the
// first touch of its memory, which some virtual machines make very slow; to see
// the decoding alone, let glibc reuse freed memory:
//   GLIBC_TUNABLES=glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=4000000000 build-rel/bin/velisk_bench ...
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/decode.h"
#include "core/text/encode.h"

namespace {

using velisk::text::TextEncoding;

// The braces make the shift happen in std::size_t; the value is 134,217,728 bytes.
constexpr std::size_t kTargetBytes = std::size_t{128} << 20;

// Deterministic: the same bytes on every run and machine.
struct SplitMix64 {
  // The only state: a counter that grows by a fixed odd step, wrapping at 2^64. The mixing in
  // next() works on a copy and is never fed back.
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0. The remainder favours low values by a trace, which does not
  // matter for test data.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// A semicolon-separated register of people, as users feed the program: mostly
// ASCII, with the accented letters of French and neighbouring languages (about
// 2 % of the bytes are above 7F), every character held by Windows-1252.
const std::string& register_text() {
  // Built once, on first use. The encoded copies and the damaged copy below are all made from it,
  // so every decoder is measured on the same rows.
  static const std::string text = [] {
    // The accented letters are written as their UTF-8 bytes, so the data does not depend on how
    // the compiler reads this source.
    constexpr std::array<std::string_view, 16> first = {"Jean",
                                                        "Marie",
                                                        "Ch\xC3\xA9rine",
                                                        "Andr\xC3\xA9",
                                                        "Fran\xC3\xA7ois",
                                                        "Lucie",
                                                        "No\xC3\xABl",
                                                        "Pierre",
                                                        "Zo\xC3\xA9",
                                                        "Thomas",
                                                        "J\xC3\xBCrgen",
                                                        "Camille",
                                                        "H\xC3\xA9l\xC3\xA8ne",
                                                        "Paul",
                                                        "Ana\xC3\xAFs",
                                                        "Louis"};
    // One name is cut into two literals because a hex escape takes every hex digit that follows:
    // without the cut, the "a" after \xA7 would become part of the escape. The streets and cities
    // below are cut for the same reason, before "c", "e" and "a".
    constexpr std::array<std::string_view, 16> last = {"Martin",
                                                       "Bernard",
                                                       "Dubois",
                                                       "Lef\xC3\xA8vre",
                                                       "Moreau",
                                                       "Laurent",
                                                       "Simon",
                                                       "Fran\xC3\xA7"
                                                       "ais",
                                                       "Michel",
                                                       "Garcia",
                                                       "M\xC3\xBCller",
                                                       "Roux",
                                                       "Fournier",
                                                       "Girard",
                                                       "Bonnet",
                                                       "Dupont"};
    constexpr std::array<std::string_view, 12> street = {"rue de la Paix",
                                                         "avenue Victor Hugo",
                                                         "boulevard Saint-Michel",
                                                         "place de l'\xC3\x89glise",
                                                         "chemin des \xC3\x89"
                                                         "coles",
                                                         "rue du Ch\xC3\xA2teau",
                                                         "all\xC3\xA9"
                                                         "e des Tilleuls",
                                                         "quai Voltaire",
                                                         "rue Pasteur",
                                                         "impasse des Lilas",
                                                         "route de Lyon",
                                                         "rue Jean Jaur\xC3\xA8s"};
    constexpr std::array<std::string_view, 8> city = {"Paris",
                                                      "Lyon",
                                                      "Marseille",
                                                      "Orl\xC3\xA9"
                                                      "ans",
                                                      "Nantes",
                                                      "Lille",
                                                      "Besan\xC3\xA7on",
                                                      "Toulouse"};
    SplitMix64 rng{42};
    std::string out;
    // The size is tested before each row, so the last row runs past the target; the extra 256
    // bytes hold it without another allocation.
    out.reserve(kTargetBytes + 256);
    out += "id;prenom;nom;adresse;code;ville;telephone;courriel;montant\r\n";
    for (std::uint64_t id = 1; out.size() < kTargetBytes; ++id) {
      // Each draw from the generator has a statement of its own, which fixes the order of the
      // draws and with it the text.
      const auto f = first[rng.below(first.size())];
      const auto l = last[rng.below(last.size())];
      out += std::to_string(id);
      out += ';';
      out += f;
      out += ';';
      out += l;
      out += ';';
      out += std::to_string(1 + rng.below(200));
      out += ' ';
      out += street[rng.below(street.size())];
      out += ';';
      // From 10000 to 94999, so the code has five digits on every row.
      out += std::to_string(10000 + rng.below(85000));
      out += ';';
      out += city[rng.below(city.size())];
      out += ";0";
      // Nine digits, from 100000000 to 999999999, after the 0 already written: ten in all.
      out += std::to_string(100000000 + rng.below(900000000));
      out += ";contact";
      out += std::to_string(rng.below(100000));
      out += "@exemple.fr;";
      out += std::to_string(rng.below(100000));
      out += ',';
      out += std::to_string(rng.below(100));
      // The euro sign puts a character above 7F on every data row, even where the names and the
      // street are plain ASCII. It takes three bytes in UTF-8, two in UTF-16 and one, 80, in
      // Windows-1252.
      out += " \xE2\x82\xAC\r\n";
    }
    return out;
  }();
  return text;
}

// Encodes the register on the first request for an encoding and returns the kept copy afterwards.
// The reference stays good for the whole run, as the array never moves. The enumerator's value is
// the index, so each encoding asked for must have a value below 7; a larger enumeration needs a
// larger array.
const std::string& encoded(TextEncoding encoding) {
  static std::array<std::string, 7> cache;
  std::string& bytes = cache[static_cast<std::size_t>(encoding)];
  // An empty slot means not encoded yet, which works because the register itself is never empty.
  if (bytes.empty()) bytes = velisk::text::encode_text(register_text(), encoding).bytes;
  return bytes;
}

// Throughput is counted in encoded bytes, not characters. The UTF-16 form of this mostly ASCII
// text is nearly twice as long as the UTF-8 one, so compare times as well as bytes per second
// between encodings.
void run_decode(benchmark::State& state, TextEncoding encoding, TextEncoding expected) {
  const std::string& source = encoded(encoding);
  std::string input;
  for (auto _ : state) {
    state.PauseTiming();
    // The last iteration moved this string away, which leaves its contents unspecified; the
    // assignment gives it known contents again.
    input = source;
    state.ResumeTiming();
    velisk::text::DecodedText d = velisk::text::decode_text(std::move(input));
    benchmark::DoNotOptimize(d.text.data());
    // The decoder works out the encoding by itself. A wrong answer would mean that another decoder
    // was timed, so the result is marked as an error; the rest of this iteration still runs.
    if (d.encoding != expected) state.SkipWithError("unexpected encoding");
    state.PauseTiming();
    d = {};  // free the text outside the measure
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}

void BM_DecodeUtf8Valid(benchmark::State& state) { run_decode(state, TextEncoding::utf8, TextEncoding::utf8); }
void BM_DecodeUtf8BomValid(benchmark::State& state) { run_decode(state, TextEncoding::utf8Bom, TextEncoding::utf8Bom); }
// No mark announces this encoding. The bytes cannot pass for UTF-8 either: each data row has the
// lone byte 80 of its euro sign after a space, where UTF-8 allows no continuation byte.
void BM_DecodeWindows1252(benchmark::State& state) {
  run_decode(state, TextEncoding::windows1252, TextEncoding::windows1252);
}
void BM_DecodeUtf16Le(benchmark::State& state) { run_decode(state, TextEncoding::utf16Le, TextEncoding::utf16Le); }
// With no mark, the byte order has to be found from the bytes themselves: in big-endian order the
// ASCII characters that fill most of the text each begin with a zero byte.
void BM_DecodeUtf16BeNoBom(benchmark::State& state) {
  run_decode(state, TextEncoding::utf16BeNoBom, TextEncoding::utf16BeNoBom);
}

// Valid UTF-8 with one damaged byte every 64 KiB: the repair path.
void BM_DecodeUtf8Repair(benchmark::State& state) {
  static const std::string damaged = [] {
    std::string s = register_text();
    // The places are 1000, 66536, 132072 and so on, 2,048 of them in a text just over 128 MiB.
    for (std::size_t i = 1000; i < s.size(); i += 65536) {
      // FF occurs nowhere in valid UTF-8. Only an ASCII byte is overwritten, so no multi-byte
      // character is broken and each damage is a single bad byte; a place that falls inside such a
      // character is passed over.
      if (static_cast<unsigned char>(s[i]) < 0x80) s[i] = '\xFF';
    }
    return s;
  }();
  std::string input;
  for (auto _ : state) {
    state.PauseTiming();
    input = damaged;
    state.ResumeTiming();
    velisk::text::DecodedText d = velisk::text::decode_text(std::move(input));
    benchmark::DoNotOptimize(d.text.data());
    // A count of zero would mean that the repair path was not taken and the figure measures
    // something else.
    if (d.repaired == 0) state.SkipWithError("nothing repaired");
    state.PauseTiming();
    d = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(damaged.size()));
}

}  // namespace

// No iteration count is set here, so the library picks one and may call a function several times
// to find it. The static texts make those repeated calls cheap.
BENCHMARK(BM_DecodeUtf8Valid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8BomValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWindows1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf16BeNoBom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8Repair)->Unit(benchmark::kMillisecond);
