// velisk-harness: the real state and dispatcher without a window, driven by
// JSON lines on standard input ({"id", "cmd", "args"}), answering on standard
// output. At end of input it waits for the replies still due, then exits 0.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/call_line.h"
#include "app/dispatcher.h"
#include "app/folders.h"
#include "app/temp_journal.h"
#include "commands/command_table.h"
#include "core/json/json_writer.h"
#include "fake_desktop.h"
#include "harness_commands.h"
#include "platform/random.h"

using namespace velisk;

namespace {

void reject_line(const std::string& reason) {
  std::string line = "{\"id\":null,\"ok\":false,\"error\":";
  json::write_string(line, reason);
  line += '}';
  std::puts(line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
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
  Dispatcher dispatcher(state, desktop, commands::command_table(), harness::harness_commands());

  // Input comes through the C++ stream alone and replies go out through C's: the
  // stream need not keep in step with C's, and then reads a block at a time.
  std::ios::sync_with_stdio(false);
  bool input_done = false;
  std::jthread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      loop.post([&, line = std::move(line)] {
        if (line.find_first_not_of(" \t\r") == std::string::npos) return;
        auto read = read_call_line(line);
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
