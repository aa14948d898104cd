#pragma once
// One T for each thread that asks, made on its first use and freed as the
// thread ends. A `thread_local` with a destructor registers that destructor
// with the C library, which allocates to do it and ends the process when it
// cannot; a thread's first run under a shortage must fail as any allocation
// does. Here the thread holds a plain pointer, and a POSIX key (whose
// registration allocates nothing) frees the object: a shortage throws
// std::bad_alloc.
#include <pthread.h>

#include <new>

namespace velisk::memory {

template <class T>
class ThreadOwned {
 public:
  ThreadOwned() {
    made_ = ::pthread_key_create(&key_, [](void* p) { delete static_cast<T*>(p); }) == 0;
  }
  // Kept for the process: a thread still running may hold its T.
  ~ThreadOwned() = default;
  ThreadOwned(const ThreadOwned&) = delete;
  ThreadOwned& operator=(const ThreadOwned&) = delete;

  // This thread's T, made now if it has none.
  T& get() {
    if (T* mine = find(); mine != nullptr) return *mine;
    if (!made_) throw std::bad_alloc();
    T* mine = new T();
    if (::pthread_setspecific(key_, mine) != 0) {
      delete mine;
      throw std::bad_alloc();
    }
    return *mine;
  }
  // This thread's T, or null when it has not asked for one yet.
  T* find() const noexcept { return made_ ? static_cast<T*>(::pthread_getspecific(key_)) : nullptr; }

 private:
  pthread_key_t key_{};
  bool made_ = false;
};

}  // namespace velisk::memory
