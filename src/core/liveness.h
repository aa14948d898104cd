#pragma once
// Whether a long job may go on. A pass hands one to the searches that run
// over a whole record or value, so that a cancel is heard inside a text of a
// gigabyte, and the page is shown the run alive meanwhile.
#include <cstddef>
#include <cstdint>

#include "core/run_tuning.h"

namespace velisk {

class Liveness {
 public:
  virtual ~Liveness() = default;
  // False once the job must stop. `bytes_done`: the run's input bytes
  // handled so far, as near as the caller knows.
  virtual bool alive(std::uint64_t bytes_done) = 0;
};

// A search's view of a Liveness over one text, asked once per kStride bytes
// of the text, so that a check at every match or candidate costs a
// comparison. Without a Liveness it is always alive. Once it answered false
// it stays stopped, and what the search found until then is incomplete.
class LiveCheck {
 public:
  static constexpr std::size_t kStride = tuning::kLivenessStride;

  LiveCheck() = default;
  // `base`: where the text starts in the run's input.
  LiveCheck(Liveness* live, std::uint64_t base) : live_(live), base_(base) {}

  // Whether the search may go on at `pos` in its text. A search that starts
  // over from an earlier position is asked there, and a stride on from it.
  bool at(std::size_t pos) {
    if ((pos >= next_ || pos + kStride < next_) && live_ != nullptr && !stopped_) {
      next_ = pos + kStride;
      stopped_ = !live_->alive(base_ + pos);
    }
    return !stopped_;
  }
  bool stopped() const { return stopped_; }
  // Whether there is a liveness to ask.
  bool checks() const { return live_ != nullptr; }

 private:
  Liveness* live_ = nullptr;
  std::uint64_t base_ = 0;
  std::size_t next_ = kStride;
  bool stopped_ = false;
};

}  // namespace velisk
