#pragma once
// A test-only allocator that refuses one allocation: once armed at N, the
// N-th allocation made after arming, on whichever thread, fails as it would
// when the system is out of memory, and every other one goes through. Only
// this test program links it: it replaces malloc, calloc and realloc, and the
// anonymous mmap that the big-block keeper maps its blocks with.
#include <cstdint>

namespace velisk::alloc_test {

// Counts from zero again; the `fail_at`-th allocation from now fails (0: none).
void arm(std::uint64_t fail_at);
// Counts from zero again; the `fail_from`-th allocation from now and every
// one after it fail, as when memory stays short.
void arm_from(std::uint64_t fail_from);
// Stops counting; answers whether the armed allocation was reached and refused.
bool disarm();
// Allocations counted since the last arm().
std::uint64_t counted();

// While set, free() looks in each block it is given for `needle` and counts
// the blocks that still hold it (the needle must outlive the watch).
void watch_frees_for(const char* needle);
// Stops watching; answers how many freed blocks held the needle.
std::uint64_t stop_watching_frees();

}  // namespace velisk::alloc_test
