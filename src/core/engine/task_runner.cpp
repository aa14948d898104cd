/*
 * Supplies a runner that does its tasks in index order on the calling thread, and splits the
 * touching of a large buffer's pages into tasks for whichever runner is given.
 */
#include "core/engine/task_runner.h"

#include <algorithm>

#include "core/memory/huge_pages.h"

namespace velisk::engine {
namespace {

class SequentialRunner final : public TaskRunner {
 public:
  std::size_t threads() const override { return 1; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting) override {
    for (std::size_t i = 0; i < count; ++i) {
      task(i);
      waiting();
    }
  }
};

}  // namespace

TaskRunner& sequential_runner() {
  static SequentialRunner runner;
  return runner;
}

void touch_pages(TaskRunner& runner, void* data, std::size_t bytes, const std::function<void()>& waiting) {
  constexpr std::size_t kPiece = std::size_t{8} << 20;
  auto* room = static_cast<unsigned char*>(data);
  // Rounded up, so 20 MiB makes three pieces, the last of 4 MiB, and zero bytes make none.
  runner.run((bytes + kPiece - 1) / kPiece,
             [&](std::size_t k) { memory::touch_pages(room + k * kPiece, std::min(kPiece, bytes - k * kPiece)); },
             waiting);
}

std::function<void(void*, std::size_t)> page_toucher(TaskRunner& runner) {
  // With one thread the result is an empty function, which callers must test before calling.
  // Otherwise it holds a reference, so the runner must outlive it.
  if (runner.threads() <= 1) return {};
  return [&runner](void* data, std::size_t bytes) { touch_pages(runner, data, bytes, [] {}); };
}

}  // namespace velisk::engine
