#include "shell/gtk/page_loads.h"

#include <utility>

namespace velisk::gtk {
namespace {

// Loads are numbered 1 to kLoadNumbers, then round again: by then no answer to
// the load that had the same number can still be on its way.
constexpr std::uint64_t kLoadNumbers = (std::uint64_t{1} << 21) - 1;

}  // namespace

const PageLoads::Load& PageLoads::start(std::string token) {
  const std::uint64_t number = loads_ % kLoadNumbers + 1;
  ++loads_;
  started_ = Load{std::move(token), number * kNumbersPerLoad};
  has_started_ = true;
  return started_;
}

void PageLoads::commit() {
  if (!has_started_) return;
  current_ = std::move(started_);
  has_current_ = true;
  has_started_ = false;
}

bool PageLoads::accepts(std::string_view token, std::uint64_t id) const {
  return has_current_ && !current_.token.empty() && token == current_.token && is_current(id);
}

bool PageLoads::is_current(std::uint64_t number) const {
  return has_current_ && number > current_.first && number - current_.first < kNumbersPerLoad;
}

}  // namespace velisk::gtk
