// Saving and reopening a table of a million entries, as table_export and
// table_import do it less the file system: plain (UTF-8 with a mark) and
// encrypted (Argon2id at the written costs, AES-256-GCM).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/mapping/encrypted_table.h"
#include "core/mapping/mapping_table.h"
#include "core/mapping/table_text.h"
#include "core/text/decode.h"
#include "core/text/utf8.h"

namespace {

using namespace velisk;

// The bytes run 3, 8, 13 and so on, and the cast keeps the low eight bits if the sum passes 255. A
// fixed seed gives the same table on every run, so timings can be compared.
Seed bench_seed() {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 5 + 3);
  return s;
}

// 10^6 entries in the proportions of a large run: numbered customers, random
// digits, fake MAC and IP addresses.
const MappingTable& million_table() {
  // Built on the first call and kept until exit. Each benchmark fetches it before its timed loop,
  // so the building is never measured.
  static const MappingTable table = [] {
    MappingTable t(bench_seed());
    // 850,000 entries here and three groups of 50,000 below make the million. The originals hold a
    // comma, double quotes and an accented letter, so the text is not plain words alone.
    for (std::uint32_t i = 0; i < 850000; ++i)
      t.append_entry("num:Client ", "Client " + std::to_string(i + 1),
                     "Nom" + std::to_string(i) + " Prénom, 12 rue des \"Lilas\"");
    for (std::uint32_t i = 0; i < 50000; ++i)
      t.append_entry("rand:chiffres", std::to_string(4000000 + i * 7), "FR" + std::to_string(1000000 + i));
    // Sized for the longest text and its end mark: 17 + 1 for a MAC address, 15 + 1 for an IPv4
    // address.
    char mac[18], ip[16];
    for (std::uint32_t i = 0; i < 50000; ++i) {
      // The shifts bind tighter than the masks, so i is spread over three bytes: i = 49999 is
      // 0xC34F and ends the address in 00:C3:4F.
      std::snprintf(mac, sizeof mac, "02:1A:2B:%02X:%02X:%02X", i >> 16 & 0xFF, i >> 8 & 0xFF, i & 0xFF);
      std::string original = mac;
      original[1] = '0';
      t.append_entry("mac", mac, original);
    }
    for (std::uint32_t i = 0; i < 50000; ++i) {
      // Setting the low bit keeps the last number odd, hence never 0: i = 256 gives 10.0.1.1.
      std::snprintf(ip, sizeof ip, "10.%u.%u.%u", i >> 16 & 0xFF, i >> 8 & 0xFF, (i & 0xFF) | 1);
      std::string original = ip;
      original.replace(0, 2, "172");
      t.append_entry("ip", ip, original);
    }
    return t;
  }();
  return table;
}

// The length is written by hand and leaves out the literal's closing NUL; it must change with the
// text.
const std::span<const std::uint8_t> kPassword{reinterpret_cast<const std::uint8_t*>("mot de passe"), 12};

// Call it after the loop, with the bytes of one iteration; they are multiplied by the iterations
// run.
void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["entries"] = static_cast<double>(million_table().entries().size());
}

void BM_ExportPlainMillion(benchmark::State& state) {
  const MappingTable& table = million_table();
  std::size_t size = 0;
  for (auto _ : state) {
    // The string starts empty of capacity for the table, so its growth is part of the measured
    // time.
    std::string bytes("\xEF\xBB\xBF");
    append_table_text(bytes, table);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  report(state, size);
}
BENCHMARK(BM_ExportPlainMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportPlainMillion(benchmark::State& state) {
  const std::string file = "\xEF\xBB\xBF" + write_table_text(million_table());
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = file;  // the command decodes the buffer it read, without a copy
    state.ResumeTiming();
    auto parsed = parse_table_text(text::decode_text(std::move(bytes)).text, Seed{});
    benchmark::DoNotOptimize(parsed->table.entries().size());
  }
  report(state, file.size());
}
BENCHMARK(BM_ImportPlainMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportEncryptedMillion(benchmark::State& state) {
  const MappingTable& table = million_table();
  std::size_t size = 0;
  for (auto _ : state) {
    // The table's text is written inside the loop too, so the figure covers writing, key
    // derivation and encryption together.
    const auto file = encrypt_table_file(write_table_text(table), kPassword, TableFileSalt{}, TableFileNonce{});
    size = file->size();
    benchmark::DoNotOptimize(file->data());
  }
  report(state, size);
}
BENCHMARK(BM_ExportEncryptedMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportEncryptedMillion(benchmark::State& state) {
  const auto file =
      *encrypt_table_file(write_table_text(million_table()), kPassword, TableFileSalt{}, TableFileNonce{});
  for (auto _ : state) {
    auto text = decrypt_table_file(file, kPassword);
    // This check is timed: it stands where the plain import has its decoding.
    if (!text::is_valid_utf8(*text)) state.SkipWithError("not UTF-8");
    auto parsed = parse_table_text(*text, Seed{});
    benchmark::DoNotOptimize(parsed->table.entries().size());
  }
  report(state, file.size());
}
BENCHMARK(BM_ImportEncryptedMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The key derivation alone, at the written costs: what an encrypted table costs beyond its text.
void BM_DeriveTableKey(benchmark::State& state) {
  TableFileKey key;
  for (auto _ : state) {
    benchmark::DoNotOptimize(derive_argon2id(kPassword, TableFileSalt{}, kTableFileCosts, key));
  }
}
BENCHMARK(BM_DeriveTableKey)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
