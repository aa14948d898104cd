#pragma once
// The one reply of a page call. It may be sent from any thread: off the main
// thread it is posted there. A reply never sent answers `other` when dropped,
// so that every call gets exactly one answer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/app_error.h"
#include "platform/shell.h"

namespace velisk {

class Reply {
 public:
  Reply(platform::Shell& shell, std::uint64_t call_id);
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&&) = delete;
  ~Reply();

  void ok(std::string json);  // the result as JSON
  // The result as JSON `head`, `text` as a JSON string, then `tail`: the
  // text is shared until it is written out, not copied into the reply.
  void ok_with_text(std::string head, std::shared_ptr<const std::string> text, std::string tail);
  void fail(const AppError& error);         // rejected with {code, detail}
  void reject_text(std::string_view text);  // rejected with a plain text
  // Rejected as short of memory, without an allocation: what is left when
  // even the answer could not be made.
  void fail_no_memory() noexcept;
  bool sent() const { return sent_; }

 private:
  void send(bool ok, std::string json);

  platform::Shell* shell_;
  std::uint64_t call_id_;
  bool sent_ = false;
};

// A channel the page passed as {"__channel": n}; messages reach its callback.
class Channel {
 public:
  Channel(platform::Shell& shell, std::uint64_t id);
  void send(std::string json) const;  // never waits for the page
  std::uint64_t id() const { return id_; }

 private:
  platform::Shell* shell_;
  std::uint64_t id_;
};

}  // namespace velisk
