#include "core/engine/task_runner.h"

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

}  // namespace velisk::engine
