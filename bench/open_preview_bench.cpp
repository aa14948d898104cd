// Opening a large CSV file as a document and previewing it, against the plain
// reading of the same file. The preview shows the first records only, so it
// must not cost more than reading the file.
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_BENCH=ON -DVELISK_DESKTOP=OFF
//   cmake --build build-rel --target velisk_bench
//   /usr/bin/time -v build-rel/bin/velisk_bench --benchmark_filter=OpenAndPreview
// The file (1 GiB, or VELISK_BENCH_OPEN_BYTES bytes) is generated once under
// $TMPDIR (else /tmp) and kept for later runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/replies/preview_json.h"
#include "core/config/settings.h"
#include "core/engine/document_text.h"
#include "core/engine/preview.h"
#include "core/text/decode.h"

#include "bench_data.h"

namespace {

std::uint64_t target_bytes() {
  if (const char* v = std::getenv("VELISK_BENCH_OPEN_BYTES")) return std::strtoull(v, nullptr, 10);
  return std::uint64_t{1} << 30;
}

using velisk::bench::Lcg;

void append_word(std::string& out, Lcg& rng, std::size_t min, std::size_t spread) {
  velisk::bench::append_word(out, rng, min, spread, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// A header, then rows of an id, a name with an accent, an e-mail address, an
// IPv4 address, a MAC address, an amount and a free-text note.
void append_row(std::string& out, Lcg& rng, std::uint64_t n) {
  out += std::to_string(n);
  out += ',';
  append_word(out, rng, 3, 8);
  out += "\xC3\xA9,";
  append_word(out, rng, 4, 6);
  out += "@exemple.fr,10.";
  out += std::to_string(rng.next() % 256) + '.' + std::to_string(rng.next() % 256) + '.' +
         std::to_string(rng.next() % 256);
  char mac[24];
  std::snprintf(mac, sizeof mac, ",00:1a:2b:%02x:%02x:%02x,", rng.next() % 256, rng.next() % 256, rng.next() % 256);
  out += mac;
  out += std::to_string(rng.next() % 100000) + '.' + std::to_string(rng.next() % 100);
  out += ',';
  append_word(out, rng, 5, 30);
  out += "\r\n";
}

std::string sample_path() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/velisk-open-preview-" + std::to_string(target_bytes()) + ".csv";
}

// Writes the file unless a complete one is there from an earlier run.
const std::string& sample_file() {
  static const std::string path = [] {
    const std::string p = sample_path();
    struct stat st = {};
    if (::stat(p.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= target_bytes()) return p;
    const std::string part = p + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + part);
    std::string chunk = "id,nom,email,ip,mac,montant,note\r\n";
    Lcg rng{7};
    std::uint64_t written = 0;
    std::uint64_t n = 0;
    while (written < target_bytes()) {
      while (chunk.size() < (1u << 20)) append_row(chunk, rng, ++n);
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      written += chunk.size();
      chunk.clear();
    }
    std::fclose(f);
    std::rename(part.c_str(), p.c_str());
    return p;
  }();
  return path;
}

// The whole file, read as open_files reads it: one buffer of the file's size.
std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  struct stat st = {};
  ::fstat(fd, &st);
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

velisk::config::SplitConfig preview_settings() {
  velisk::config::SplitConfig s;  // automatic separator, quotes on
  s.has_header = true;
  return s;
}

void BM_ReadFile(benchmark::State& state) {
  const std::string& path = sample_file();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::string b = read_file(path);
    bytes = b.size();
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading, decoding, composition, the line census and the JSON test: what
// open_files does for one file.
void BM_OpenDocument(benchmark::State& state) {
  const std::string& path = sample_file();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::string b = read_file(path);
    bytes = b.size();
    velisk::text::DecodedText d = velisk::text::decode_text(std::move(b));
    // Not const: Google Benchmark 1.9 deprecates DoNotOptimize of a const value.
    velisk::engine::DocumentFacts facts = velisk::engine::prepare_document_text(d.text);
    benchmark::DoNotOptimize(facts.census.lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview of an open document: detection, one pass over every record, the reply.
void BM_Preview(benchmark::State& state) {
  velisk::text::DecodedText d = velisk::text::decode_text(read_file(sample_file()));
  velisk::engine::prepare_document_text(d.text);
  const auto settings = preview_settings();
  std::size_t reply = 0;
  for (auto _ : state) {
    const velisk::engine::Preview p = velisk::engine::build_preview(d.text, settings);
    std::string out;
    velisk::replies::write_preview(out, p);
    reply = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reply_bytes"] = static_cast<double>(reply);
  state.SetBytesProcessed(static_cast<std::int64_t>(d.text.size() * state.iterations()));
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->Iterations(3);

// One line of 100 MB of "a;" (VELISK_BENCH_WIDE_BYTES to change it): fifty
// million fields in one record, of which the reply lists a screenful. Run it
// alone under /usr/bin/time -v: the peak should stay near the text's size.
void BM_PreviewWideLine(benchmark::State& state) {
  const char* v = std::getenv("VELISK_BENCH_WIDE_BYTES");
  const std::size_t bytes = v != nullptr ? std::strtoull(v, nullptr, 10) : std::size_t{100} << 20;
  std::string text;
  text.reserve(bytes);
  while (text.size() + 2 <= bytes) text += "a;";
  const velisk::config::SplitConfig settings;  // automatic separator
  std::size_t reply = 0;
  for (auto _ : state) {
    const velisk::engine::Preview p = velisk::engine::build_preview(text, settings);
    std::string out;
    velisk::replies::write_preview(out, p);
    reply = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reply_bytes"] = static_cast<double>(reply);
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_PreviewWideLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both, once per iteration, as the page does after a drop: run this one alone
// under /usr/bin/time -v for the peak memory of an open, previewed document.
void BM_OpenAndPreview(benchmark::State& state) {
  const std::string& path = sample_file();
  const auto settings = preview_settings();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::string b = read_file(path);
    bytes = b.size();
    velisk::text::DecodedText d = velisk::text::decode_text(std::move(b));
    velisk::engine::prepare_document_text(d.text);
    const velisk::engine::Preview p = velisk::engine::build_preview(d.text, settings);
    std::string out;
    velisk::replies::write_preview(out, p);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_OpenAndPreview)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
