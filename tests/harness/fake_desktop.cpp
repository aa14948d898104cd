#include "fake_desktop.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/json/json_writer.h"

namespace velisk::harness {

void MainLoop::post(std::function<void()> fn) {
  {
    std::lock_guard g(mutex_);
    tasks_.push_back(std::move(fn));
  }
  ready_.notify_one();
}

void MainLoop::run(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock l(mutex_);
      ready_.wait(l, [&] { return !tasks_.empty() || woken_; });
      woken_ = false;
      if (tasks_.empty()) continue;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void MainLoop::wake() {
  {
    std::lock_guard g(mutex_);
    woken_ = true;
  }
  ready_.notify_one();
}

namespace {
// What a piece of a long reply's text takes, escaped, before it is written:
// the room a pipe is given (see the harness's main).
constexpr std::size_t kReplyPieceBytes = std::size_t{1} << 20;

// One output line from its parts, written as they are: a restoring's reply
// holds the whole restored text, which a line put together first copied
// into fresh memory.
void write_line(std::initializer_list<std::string_view> parts) {
  ::flockfile(stdout);
  for (const std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  ::funlockfile(stdout);
}
}  // namespace

void StdoutShell::reply(std::uint64_t call_id, bool ok, const std::string& json) {
  std::string head = "{\"id\":";
  json::write_u64(head, call_id);
  head += ok ? ",\"ok\":true,\"result\":" : ",\"ok\":false,\"error\":";
  write_line({head, json, "}"});
  if (pending > 0) --pending;
}

void StdoutShell::reply_with_text(std::uint64_t call_id, const std::string& head, std::string_view text,
                                  const std::string& tail) {
  std::string start = "{\"id\":";
  json::write_u64(start, call_id);
  start += ",\"ok\":true,\"result\":";
  ::flockfile(stdout);
  std::fwrite(start.data(), 1, start.size(), stdout);
  std::fwrite(head.data(), 1, head.size(), stdout);
  // The text is escaped a piece at a time into one buffer, which stays in
  // the cache, and written from there: no copy of the whole reply is made.
  std::string piece;
  json::write_string_pieces(text, kReplyPieceBytes, piece,
                            [](std::string_view p) { std::fwrite(p.data(), 1, p.size(), stdout); });
  std::fwrite(tail.data(), 1, tail.size(), stdout);
  std::fputs("}\n", stdout);
  std::fflush(stdout);
  ::funlockfile(stdout);
  if (pending > 0) --pending;
}

// Written from the calling thread, from a buffer on its stack.
void StdoutShell::reply_no_memory(std::uint64_t call_id) noexcept {
  char line[160];
  const int n = std::snprintf(line, sizeof line, "{\"id\":%llu,\"ok\":false,\"error\":%.*s}\n",
                              static_cast<unsigned long long>(call_id), static_cast<int>(kNoMemoryReply.size()),
                              kNoMemoryReply.data());
  ::flockfile(stdout);
  std::fwrite(line, 1, static_cast<std::size_t>(n), stdout);
  std::fflush(stdout);
  ::funlockfile(stdout);
  if (pending > 0) --pending;
  loop_.wake();
}

void StdoutShell::channel_message(std::uint64_t channel, const std::string& json) {
  std::string line = "{\"channel\":";
  json::write_u64(line, channel);
  line += ",\"message\":";
  write_line({line, json, "}"});
}

void StdoutShell::emit(std::string_view event, const std::string& payload_json) {
  std::string line = "{\"event\":";
  json::write_string(line, event);
  line += ",\"payload\":";
  write_line({line, payload_json, "}"});
}

namespace {

std::string_view kind_name(platform::DialogKind kind) {
  switch (kind) {
    case platform::DialogKind::openFile: return "openFile";
    case platform::DialogKind::openFiles: return "openFiles";
    case platform::DialogKind::saveFile: return "saveFile";
    case platform::DialogKind::folder: return "folder";
  }
  return "openFile";
}

void add_item(const nlohmann::json& v, std::vector<platform::DialogItem>& items) {
  if (v.is_string()) {
    items.push_back({v.get<std::string>(), false});
  } else if (v.is_object() && v.contains("url") && v["url"].is_string()) {
    items.push_back({v["url"].get<std::string>(), true});
  }
}

}  // namespace

bool FakeDialogs::show(platform::DialogRequest request, std::function<void(std::vector<platform::DialogItem>)> done) {
  nlohmann::json shown = {{"kind", kind_name(request.kind)},
                          {"title", request.title},
                          {"filters", nlohmann::json::array()},
                          {"defaultName", request.default_name}};
  for (const auto& f : request.filters) shown["filters"].push_back({{"name", f.name}, {"extensions", f.extensions}});
  desktop_.shell().emit("__dialog", shown.dump());

  nlohmann::json answer;
  {
    std::lock_guard g(desktop_.scripted_mutex);
    if (!desktop_.dialog_answers.empty()) {
      answer = std::move(desktop_.dialog_answers.front());
      desktop_.dialog_answers.pop_front();
    }
  }
  std::vector<platform::DialogItem> items;
  if (answer.is_array()) {
    for (const auto& v : answer) add_item(v, items);
  } else {
    add_item(answer, items);
  }
  // The user answers later, on the main thread.
  desktop_.shell().post([done = std::move(done), items = std::move(items)]() mutable { done(std::move(items)); });
  return true;
}

std::optional<std::string> FakeClipboard::set_text(std::string text) {
  std::lock_guard g(desktop_.scripted_mutex);
  if (desktop_.clipboard_failure) {
    auto reason = std::move(*desktop_.clipboard_failure);
    desktop_.clipboard_failure.reset();
    return reason;
  }
  desktop_.clipboard_text = std::move(text);
  return std::nullopt;
}

}  // namespace velisk::harness
