/*
 * Defines malloc, calloc, realloc, free and mmap under their usual names, so the program's calls
 * arrive here before glibc or the kernel handles them. The allocating functions and anonymous mmap
 * first ask refuse(), which numbers the request and decides from atomics shared by the threads
 * whether it fails. A test arms, runs the code under test, then calls disarm() for the outcome.
 * The watch on free() has its own state and works whether or not a failure is armed.
 */
#include "failing_allocator.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

// glibc's own allocator, under the names it exports for programs that
// replace malloc and still use it underneath.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void __libc_free(void* p);
extern "C" std::size_t malloc_usable_size(void* p);

namespace velisk::alloc_test {
namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::uint64_t> g_count{0};
std::atomic<std::uint64_t> g_fail_at{0};
std::atomic<bool> g_refused{false};
std::atomic<bool> g_fail_after{false};  // every allocation from g_fail_at on
std::atomic<const char*> g_needle{nullptr};
std::atomic<std::uint64_t> g_needle_seen{0};
// A big block's mapping refused: malloc's own mapping of that size, which
// follows on the same thread, is refused too, as under a limit of the
// address space.
thread_local bool t_refuse_next = false;

// With g_fail_at at 3, requests 1 and 2 pass and 3 is refused; request 4 passes after arm() but is
// refused after arm_from(). With 0 nothing is refused, yet requests are still counted.
bool refuse() {
  // Handled before the counter, so the malloc that follows a refused mapping takes no number of
  // its own.
  if (t_refuse_next) {
    t_refuse_next = false;
    return true;
  }
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  // fetch_add returns the old value, so the first request is number 1, and no two threads get the
  // same number.
  const std::uint64_t n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::uint64_t at = g_fail_at.load(std::memory_order_relaxed);
  if (at == 0) return false;
  if (g_fail_after.load(std::memory_order_relaxed) ? n < at : n != at) return false;
  g_refused.store(true);
  return true;
}

}  // namespace

void arm(std::uint64_t fail_at) {
  g_fail_after.store(false);
  g_refused.store(false);
  g_count.store(0);
  g_fail_at.store(fail_at);
  g_armed.store(true);
}

void arm_from(std::uint64_t fail_from) {
  arm(fail_from);
  // arm() clears this flag, so it has to be set after that call.
  g_fail_after.store(true);
}

void watch_frees_for(const char* needle) {
  g_needle_seen.store(0);
  g_needle.store(needle);
}

std::uint64_t stop_watching_frees() {
  g_needle.store(nullptr);
  return g_needle_seen.load();
}

bool disarm() {
  g_armed.store(false);
  g_fail_at.store(0);
  t_refuse_next = false;
  // g_count is left alone, so counted() still answers after disarming.
  return g_refused.load();
}

std::uint64_t counted() { return g_count.load(); }

}  // namespace velisk::alloc_test

using velisk::alloc_test::refuse;

extern "C" void* malloc(std::size_t size) {
  if (refuse()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (refuse()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size) {
  // glibc treats a zero size as a request to free, which cannot run out of memory, so it is
  // neither counted nor refused.
  if (size != 0 && refuse()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(p, size);
}

extern "C" void* mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
  // File mappings pass through uncounted.
  if ((flags & MAP_ANONYMOUS) != 0 && refuse()) {
    velisk::alloc_test::t_refuse_next = true;
    errno = ENOMEM;
    return MAP_FAILED;
  }
  // Calling mmap by name would re-enter this function. On failure syscall() sets errno and returns
  // -1, which the cast turns into MAP_FAILED.
  return reinterpret_cast<void*>(::syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

extern "C" void free(void* p) {
  if (const char* needle = velisk::alloc_test::g_needle.load(); needle != nullptr && p != nullptr) {
    // The scan must come before the block is released, and covers its usable size, which may
    // exceed what was requested.
    const std::string_view block(static_cast<const char*>(p), malloc_usable_size(p));
    if (block.find(needle) != std::string_view::npos) velisk::alloc_test::g_needle_seen.fetch_add(1);
  }
  __libc_free(p);
}
