// velisk-harness: the real state and dispatcher without a window, driven by
// JSON lines on standard input ({"id", "cmd", "args"}), answering on standard
// output. At end of input it waits for the replies still due, then exits 0.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_state.h"
#include "app/call_line.h"
#include "app/dispatcher.h"
#include "app/folders.h"
#include "app/temp_journal.h"
#include "core/json/json_writer.h"
#include "core/memory/huge_pages.h"
#include "fake_desktop.h"
#include "harness_commands.h"
#include "platform/random.h"

using namespace velisk;

namespace {

// The room asked for the pipes of standard input and output: a restoring's
// text of 100 MB then crosses in a sixteenth of the turns between the two
// sides that the system's default room takes.
constexpr std::size_t kPipeBytes = std::size_t{1} << 20;

// A hint only: what is not a pipe, or a room the system refuses, stays as it is.
void widen_pipe(int fd) { (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipeBytes)); }

void reject_line(const std::string& reason) {
  std::string line = "{\"id\":null,\"ok\":false,\"error\":";
  json::write_string(line, reason);
  line += '}';
  std::puts(line.c_str());
  std::fflush(stdout);
}

// The lines of standard input, read straight into the line a block at a
// time: a restoring's text of 100 MB comes as one line, which a stream copied
// from its buffer of a few KiB and doubled step by step, every new page a
// fault.
class InputLines {
 public:
  // The next line without its line feed; false at the end of input.
  bool next(std::string& line) {
    line.clear();
    if (pos_ < rest_.size()) {
      const std::string_view rest = std::string_view(rest_).substr(pos_);
      if (const std::size_t eol = rest.find('\n'); eol != std::string_view::npos) {
        line.assign(rest.substr(0, eol));
        pos_ += eol + 1;
        return true;
      }
      line.assign(rest);
    }
    rest_.clear();
    pos_ = 0;
    while (!ended_) {
      const std::size_t have = line.size();
      // A long line is read a pipe's room at a time, in fewer calls.
      const std::size_t block = have < kLongBlock ? kBlock : kLongBlock;
      // Eight times the room when it runs out: the copies of a long line
      // touch an eighth of its pages again, not as many as it has.
      if (line.capacity() - have < block) {
        line.reserve(std::max(line.capacity() * 8, have + block));
        // Its fresh pages are faulted in far faster as huge pages.
        memory::advise_huge_pages(line.data() + have, line.capacity() - have);
      }
      line.resize(have + block);
      const ssize_t n = ::read(STDIN_FILENO, line.data() + have, block);
      line.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n == 0 || (n < 0 && errno != EINTR)) ended_ = true;
      if (const std::size_t eol = line.find('\n', have); eol != std::string::npos) {
        rest_.assign(line, eol + 1);
        line.resize(eol);
        return true;
      }
    }
    return !line.empty();
  }

 private:
  // What a pipe holds: one read takes it whole.
  static constexpr std::size_t kBlock = std::size_t{64} << 10;
  static constexpr std::size_t kLongBlock = kPipeBytes;
  std::string rest_;  // read past the line given last, from pos_ on
  std::size_t pos_ = 0;
  bool ended_ = false;
};

}  // namespace

int main() {
  widen_pipe(STDIN_FILENO);
  widen_pipe(STDOUT_FILENO);
  harness::MainLoop loop;
  loop.bind_to_this_thread();
  harness::FakeDesktop desktop(loop);
  auto& shell = desktop.shell();

  Seed seed;
  if (auto r = platform::fill_random(seed); !r) {
    std::fprintf(stderr, "Error: %s\n", r.error().c_str());
    return 1;
  }
  auto state = std::make_shared<AppState>(seed);
  // As the setup hook does: settle what earlier runs left, record the journal.
  settle_temp_files(folders::app_data_dir());
  Dispatcher dispatcher(state, desktop, harness::product_commands(), harness::harness_commands());

  bool input_done = false;
  std::jthread reader([&] {
    InputLines input;
    std::string line;
    while (input.next(line)) {
      loop.post([&, line = std::move(line)]() mutable {
        if (line.find_first_not_of(" \t\r") == std::string::npos) return;
        // A long argument takes the line's buffer rather than a copy.
        auto read = read_owned_call_line(std::move(line));
        if (!read) {
          const CallLineFault& fault = read.error();
          if (!fault.id) return reject_line(fault.text);
          ++shell.pending;
          std::string text;
          json::write_string(text, fault.text);
          return shell.reply(*fault.id, false, text);
        }
        platform::Call call = std::move(read).value();
        ++shell.pending;
        // The dispatcher checks the name before the arguments, as in the window.
        const std::uint64_t call_id = call.id;
        const std::string name = call.cmd;
        if (!dispatcher.dispatch(std::move(call))) {
          std::string text;
          json::write_string(text, platform::unknown_command_text(name));
          shell.reply(call_id, false, text);
        }
      });
    }
    loop.post([&] { input_done = true; });
  });

  loop.run([&] { return input_done && shell.pending == 0; });
  std::fflush(stdout);
  // Jobs still on the pool are not waited for, as in the product.
  std::_Exit(0);
}
