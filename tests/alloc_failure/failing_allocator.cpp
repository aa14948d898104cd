#include "failing_allocator.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own allocator, under the names it exports for programs that
// replace malloc and still use it underneath.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

namespace velisk::alloc_test {
namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::uint64_t> g_count{0};
std::atomic<std::uint64_t> g_fail_at{0};
std::atomic<bool> g_refused{false};
// A big block's mapping refused: malloc's own mapping of that size, which
// follows on the same thread, is refused too, as under a limit of the
// address space.
thread_local bool t_refuse_next = false;

bool refuse() {
  if (t_refuse_next) {
    t_refuse_next = false;
    return true;
  }
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  const std::uint64_t n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n != g_fail_at.load(std::memory_order_relaxed)) return false;
  g_refused.store(true);
  return true;
}

}  // namespace

void arm(std::uint64_t fail_at) {
  g_refused.store(false);
  g_count.store(0);
  g_fail_at.store(fail_at);
  g_armed.store(true);
}

bool disarm() {
  g_armed.store(false);
  g_fail_at.store(0);
  t_refuse_next = false;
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
  if (size != 0 && refuse()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(p, size);
}

extern "C" void* mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
  if ((flags & MAP_ANONYMOUS) != 0 && refuse()) {
    velisk::alloc_test::t_refuse_next = true;
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(::syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}
