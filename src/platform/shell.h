#pragma once
// The page side of the bridge, as the app sees it. Every method but post() is
// called on the main thread only; post() may be called from any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/json/json_writer.h"

namespace velisk::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs fn on the main thread, later; never waits for it.
  virtual void post(std::function<void()> fn) = 0;
  virtual bool on_main_thread() const = 0;
  // The one reply to the page's call `call_id`: the result JSON when ok, else the
  // rejection value as JSON (an {code, detail} object or a string).
  virtual void reply(std::uint64_t call_id, bool ok, const std::string& json) = 0;
  // The reply of a result whose bulk is one long text: `head`, the text as a
  // JSON string, then `tail`. A shell that can write it out in pieces skips
  // the result's copy; this one replies with the parts put together.
  virtual void reply_with_text(std::uint64_t call_id, const std::string& head, std::string_view text,
                               const std::string& tail) {
    std::string json;
    json.reserve(head.size() + text.size() + tail.size() + 2);
    json += head;
    json::write_string(json, text);
    json += tail;
    reply(call_id, true, json);
  }
  // The rejection of `call_id` for a shortage of memory, from any thread.
  // The answer of last resort: it must reach the page however short memory
  // stays, so a shell makes it without allocating on the calling thread
  // (this fallback only tries). Never throws.
  virtual void reply_no_memory(std::uint64_t call_id) noexcept {
    try {
      reply(call_id, false, std::string(kNoMemoryReply));
    } catch (...) {  // NOLINT(bugprone-empty-catch): nothing else is left to answer with
    }
  }
  // The JSON of that rejection.
  static constexpr std::string_view kNoMemoryReply = R"({"code":"other","detail":"mémoire insuffisante"})";
  // A message on the page's channel `channel`.
  virtual void channel_message(std::uint64_t channel, const std::string& json) = 0;
  // An event by name ("menu", "update-progress", drops).
  virtual void emit(std::string_view event, const std::string& payload_json) = 0;
};

}  // namespace velisk::platform
