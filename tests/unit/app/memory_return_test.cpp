#include "app/memory_return.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "app/run_threads.h"
#include "core/pseudonyms/octet_table_cache.h"

namespace velisk {
namespace {

// The octet tables that a run's threads share stay with those threads as
// long as they live; once the documents are closed or the table reset they
// must go, or a session on many threads keeps tens of MiB that one on a
// single thread gives back.
TEST(MemoryReturn, IdleMemoryTakesTheRunThreadsOctetTables) {
  Seed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(0xA0 + i);
  const std::uint8_t prefix[] = {10, 0, 0};
  RunThreads::shared().run(
      3, 3, [&](std::size_t) { (void)OctetTableCache::for_this_thread(seed).map(3, prefix, 5); }, [] {});
  // This thread finds the cache the run threads hold, with their table.
  EXPECT_GE(OctetTableCache::for_this_thread(seed).size(), 1u);

  return_idle_memory();

  // None holds it any more: the next look-up starts an empty one.
  EXPECT_EQ(OctetTableCache::for_this_thread(seed).size(), 0u);
  OctetTableCache::drop_for_this_thread();
}

}  // namespace
}  // namespace velisk
