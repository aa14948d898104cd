#pragma once
// A shell for command tests: posted work runs at once on the posting thread,
// which counts as the main thread, and emitted events are kept in order.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell.h"

namespace velisk::testing {

class InlineShell : public platform::Shell {
 public:
  void post(std::function<void()> fn) override { fn(); }
  bool on_main_thread() const override { return true; }
  void reply(std::uint64_t, bool, const std::string&) override {}
  void channel_message(std::uint64_t, const std::string&) override {}
  void emit(std::string_view event, const std::string& payload) override {
    events.emplace_back(std::string(event), payload);
  }
  std::vector<std::pair<std::string, std::string>> events;
};

}  // namespace velisk::testing
