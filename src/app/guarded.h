#pragma once
// A value behind a mutex that counts as broken once a thread left it by an
// exception: later users get an `other` error instead of a half-changed value.
#include <exception>
#include <mutex>
#include <new>
#include <utility>

#include "app/app_error.h"
#include "core/result.h"

namespace velisk {

inline constexpr const char* kNoMemoryText = "mémoire insuffisante";
inline constexpr const char* kBrokenLockText = "verrou inutilisable : une tâche a échoué en le tenant";

template <class T>
class Guarded {
 public:
  template <class... A>
  explicit Guarded(A&&... args) : value_(std::forward<A>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  class Lock {
   public:
    explicit Lock(Guarded& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->broken_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // Takes the lock, or answers `other` when a failed thread broke it.
  Result<Lock, AppError> lock() {
    Lock l(*this);
    if (broken_) return Err{AppError::other(kBrokenLockText)};
    return l;
  }

  // Runs `look` on the value under the lock, for a command that reads it
  // without changing it: a shortage inside `look` changed nothing, so it
  // leaves the lock usable and is answered as an error, made once the lock
  // is let go.
  template <class F>
  Status<AppError> read(F&& look) {
    bool short_of_memory = false;
    {
      auto held = lock();
      if (!held) return Err{std::move(held.error())};
      try {
        look(std::as_const(**held));
      } catch (const std::bad_alloc&) {
        short_of_memory = true;
      }
    }
    if (short_of_memory) return Err{AppError::other(kNoMemoryText)};
    return ok_unit;
  }

  bool broken() {
    std::lock_guard g(mutex_);
    return broken_;
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;  // guarded by mutex_
  T value_;
};

}  // namespace velisk
