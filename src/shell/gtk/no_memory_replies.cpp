/*
 * Carries call numbers from any thread to the main loop through a fixed array of atomic slots and
 * a custom GSource. add claims a free slot, raises waiting_ and wakes the default context; the
 * source sees the flag, and its dispatch has settle_all empty the slots.
 */
#include "shell/gtk/no_memory_replies.h"

#include <sched.h>

#include <utility>

namespace velisk::gtk {

struct NoMemoryReplies::Source {
  // Must stay first: GLib hands back a GSource pointer, which the callbacks cast to Source.
  GSource base;
  NoMemoryReplies* owner;

  static gboolean prepare(GSource* source, gint* timeout) {
    NoMemoryReplies& owner = *reinterpret_cast<Source*>(source)->owner;
    // A settling that failed is tried again after a pause, not in a loop.
    *timeout = owner.retry_ ? 100 : -1;
    return owner.waiting_.load() && !owner.retry_;
  }
  static gboolean check(GSource* source) {
    NoMemoryReplies& owner = *reinterpret_cast<Source*>(source)->owner;
    // Ignores retry_, so a retry goes ahead once the poll ends, after 100 ms or sooner if
    // something else wakes the loop.
    return owner.waiting_.load();
  }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    NoMemoryReplies& owner = *reinterpret_cast<Source*>(source)->owner;
    owner.retry_ = !owner.settle_all();
    return G_SOURCE_CONTINUE;
  }
  static inline GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};
};

NoMemoryReplies::NoMemoryReplies(std::function<void(std::uint64_t)> settle) : settle_(std::move(settle)) {
  source_ = g_source_new(&Source::funcs, sizeof(Source));
  reinterpret_cast<Source*>(source_)->owner = this;
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_attach(source_, nullptr);
}

NoMemoryReplies::~NoMemoryReplies() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

void NoMemoryReplies::add(std::uint64_t call_id) noexcept {
  for (;;) {
    for (auto& slot : slots_) {
      std::uint64_t expected = kFree;
      // The plus one keeps call 0 apart from kFree: it is stored as 1.
      if (slot.compare_exchange_strong(expected, call_id + 1)) {
        waiting_.store(true);
        g_main_context_wakeup(nullptr);
        return;
      }
    }
    // Every slot taken: the main thread frees them as it settles.
    g_main_context_wakeup(nullptr);
    sched_yield();
  }
}

bool NoMemoryReplies::settle_all() noexcept {
  // Lowered before the scan: an add that lands behind the scan raises it again and gets another
  // round.
  waiting_.store(false);
  bool settled = true;
  for (auto& slot : slots_) {
    const std::uint64_t held = slot.exchange(kFree);
    if (held == kFree) continue;
    try {
      settle_(held - 1);
    } catch (...) {
      slot.store(held);
      settled = false;
    }
  }
  if (!settled) waiting_.store(true);
  return settled;
}

}  // namespace velisk::gtk
