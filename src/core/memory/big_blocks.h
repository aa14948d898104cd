#pragma once
// Big blocks of memory, kept for the next one when given back. On the
// virtual machines this program runs on, memory handed back to the system
// costs a host fault and a zeroing per page when it is touched again (a
// quarter of a run's time went there), while a block kept and reused costs
// nothing: a run's output, lists and tables take the blocks of the run
// before, or of an earlier step of the same run.
//
// Every allocation of the program of kBigBlockBytes or more comes here
// (operator new is replaced), so the strings and lists of a run reuse
// blocks without asking for it. A block is mapped on its own, aligned and
// advised for huge pages, and is backed as it is first touched.
#include <cstddef>

namespace velisk::memory {

inline constexpr std::size_t kBigBlockBytes = std::size_t{8} << 20;

struct BigBlock {
  void* data = nullptr;
  std::size_t size = 0;  // at least what was asked, in whole huge pages
  bool fresh = false;    // never touched yet: all zero
};

// A block of at least `bytes` bytes (any size), or a null one when the
// system refuses. A kept block is reused when one is large enough.
BigBlock take_big_block(std::size_t bytes) noexcept;

// Gives back a block that take_big_block handed out (true), or answers false
// for any other address. The block is kept for a later one, within bounds;
// the oldest kept blocks past them go back to the system.
bool give_back_big_block(void* data) noexcept;

// Bytes kept now, for the benchmarks and tests.
std::size_t kept_big_block_bytes() noexcept;

// Gives every kept block back to the system (the blocks handed out stay
// out): for a long idle time, or a test that needs none kept.
void release_kept_big_blocks() noexcept;

}  // namespace velisk::memory
