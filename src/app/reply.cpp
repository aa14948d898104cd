/*
 * Carries a page call's answer and a channel's messages to the shell, directly on the main thread
 * and as a posted task from any other. Every way of answering passes through the sent_ flag, which
 * lets the first answer through and turns later ones into no-ops. When memory runs short, the
 * answer falls back to one that needs no allocation.
 */
#include "app/reply.h"

#include <new>
#include <utility>

#include "core/json/json_writer.h"

namespace velisk {

Reply::Reply(platform::Shell& shell, std::uint64_t call_id) : shell_(&shell), call_id_(call_id) {}

// The moved-from reply is marked as sent, otherwise its destructor would answer the call too.
Reply::Reply(Reply&& other) noexcept
    : shell_(other.shell_), call_id_(other.call_id_), sent_(std::exchange(other.sent_, true)) {}

// Building the error may itself throw, and an exception leaving a destructor would end the
// program, hence the catch-all.
Reply::~Reply() {
  if (sent_) return;
  try {
    fail(AppError::other("la commande s'est terminée sans réponse"));
  } catch (...) {
    fail_no_memory();
  }
}

void Reply::ok(std::string json) { send(true, std::move(json)); }

// A reply that could not be handed over for want of memory is answered as
// such, so that the call still gets its one answer.
void Reply::ok_with_text(std::string head, std::shared_ptr<const std::string> text, std::string tail) {
  if (sent_) return;
  // Set before the hand-over, so from here on the destructor stays silent and fail_no_memory()
  // would return at once: the handlers below must call the shell themselves.
  sent_ = true;
  try {
    if (shell_->on_main_thread()) {
      shell_->reply_with_text(call_id_, head, *text, tail);
      return;
    }
    // The task may run after this Reply is gone, so it takes the shell pointer and the id by
    // value, never `this`.
    shell_->post(
        [shell = shell_, id = call_id_, head = std::move(head), text = std::move(text), tail = std::move(tail)] {
          try {
            shell->reply_with_text(id, head, *text, tail);
          } catch (const std::bad_alloc&) {
            shell->reply_no_memory(id);
          }
        });
  } catch (const std::bad_alloc&) {
    shell_->reply_no_memory(call_id_);
  }
}

void Reply::fail(const AppError& error) {
  if (sent_) return;
  // The JSON is made before sent_ is set, so that fail_no_memory() can still answer if this
  // throws.
  std::string json;
  try {
    json = error.to_json();
  } catch (const std::bad_alloc&) {
    return fail_no_memory();
  }
  send(false, std::move(json));
}

void Reply::fail_no_memory() noexcept {
  if (sent_) return;
  sent_ = true;
  shell_->reply_no_memory(call_id_);
}

void Reply::reject_text(std::string_view text) {
  if (sent_) return;
  std::string json;
  try {
    json::write_string(json, text);
  } catch (const std::bad_alloc&) {
    return fail_no_memory();
  }
  send(false, std::move(json));
}

void Reply::send(bool ok, std::string json) {
  if (sent_) return;
  sent_ = true;
  try {
    if (shell_->on_main_thread()) {
      shell_->reply(call_id_, ok, json);
      return;
    }
    shell_->post([shell = shell_, id = call_id_, ok, json = std::move(json)] {
      // The task runs outside the outer try, so it needs its own handler.
      try {
        shell->reply(id, ok, json);
      } catch (const std::bad_alloc&) {
        shell->reply_no_memory(id);
      }
    });
  } catch (const std::bad_alloc&) {
    shell_->reply_no_memory(call_id_);
  }
}

Channel::Channel(platform::Shell& shell, std::uint64_t id) : shell_(&shell), id_(id) {}

void Channel::send(std::string json) const {
  if (shell_->on_main_thread()) {
    shell_->channel_message(id_, json);
    return;
  }
  shell_->post([shell = shell_, id = id_, json = std::move(json)] { shell->channel_message(id, json); });
}

}  // namespace velisk
