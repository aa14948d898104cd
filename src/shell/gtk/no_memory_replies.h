#pragma once
// The answers "short of memory" that the window still owes. GLib ends the
// process when one of its own allocations fails, so posting such an answer
// the usual way could end the program the answer was meant to save: here a
// thread only writes the call's number in a slot made at the start and wakes
// the main loop, and a source attached at the start settles the call there.
#include <glib.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace velisk::gtk {

class NoMemoryReplies {
 public:
  // `settle` runs on the main thread, once for each call added; a throw from
  // it leaves the call to be tried again a little later.
  explicit NoMemoryReplies(std::function<void(std::uint64_t)> settle);
  ~NoMemoryReplies();
  NoMemoryReplies(const NoMemoryReplies&) = delete;
  NoMemoryReplies& operator=(const NoMemoryReplies&) = delete;

  // From any thread; allocates nothing.
  void add(std::uint64_t call_id) noexcept;

 private:
  struct Source;
  static constexpr std::size_t kSlots = 256;
  static constexpr std::uint64_t kFree = 0;

  // Settles what is in the slots; false when a settling failed and waits.
  bool settle_all() noexcept;

  std::function<void(std::uint64_t)> settle_;
  // Each holds a call's number plus one, or kFree.
  std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
  std::atomic<bool> waiting_{false};
  bool retry_ = false;  // main thread only
  GSource* source_ = nullptr;
};

}  // namespace velisk::gtk
