#include "fake_desktop.h"

#include <cstdio>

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
      ready_.wait(l, [&] { return !tasks_.empty(); });
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

namespace {
void write_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

void StdoutShell::reply(std::uint64_t call_id, bool ok, const std::string& json) {
  std::string line = "{\"id\":";
  json::write_u64(line, call_id);
  line += ok ? ",\"ok\":true,\"result\":" : ",\"ok\":false,\"error\":";
  line += json;
  line += '}';
  write_line(line);
  if (pending > 0) --pending;
}

void StdoutShell::channel_message(std::uint64_t channel, const std::string& json) {
  std::string line = "{\"channel\":";
  json::write_u64(line, channel);
  line += ",\"message\":" + json + "}";
  write_line(line);
}

void StdoutShell::emit(std::string_view event, const std::string& payload_json) {
  std::string line = "{\"event\":";
  json::write_string(line, event);
  line += ",\"payload\":" + payload_json + "}";
  write_line(line);
}

}  // namespace velisk::harness
