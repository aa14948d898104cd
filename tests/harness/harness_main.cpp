// velisk-harness: the real state and dispatcher without a window, driven by
// JSON lines on standard input ({"id", "cmd", "args"}), answering on standard
// output. At end of input it waits for the replies still due, then exits 0.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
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

  bool input_done = false;
  std::jthread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      loop.post([&, line] {
        if (line.find_first_not_of(" \t\r") == std::string::npos) return;
        // The id and the name are kept as the reader meets them, so that a line
        // whose arguments cannot be read is still answered with its id.
        std::optional<std::uint64_t> seen_id;
        std::optional<std::string> seen_cmd;
        std::string key;
        auto msg = platform::read_json_text(
            line, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
              if (depth != 1) return true;
              if (event == nlohmann::json::parse_event_t::key) {
                key = value.get<std::string>();
              } else if (event == nlohmann::json::parse_event_t::value) {
                if (key == "id" && value.is_number_unsigned()) seen_id = value.get<std::uint64_t>();
                if (key == "cmd" && value.is_string()) seen_cmd = value.get<std::string>();
              }
              return true;
            });
        platform::Call call;
        if (msg) {
          if (!msg->is_object()) return reject_line("invalid call: not a JSON object");
          const auto id = msg->find("id");
          const auto cmd = msg->find("cmd");
          if (id == msg->end() || !id->is_number_unsigned()) return reject_line("invalid call: no id");
          call.id = id->get<std::uint64_t>();
          ++shell.pending;
          if (cmd == msg->end() || !cmd->is_string())
            return shell.reply(call.id, false, "\"invalid call: no command name\"");
          call.cmd = cmd->get<std::string>();
          if (auto args = msg->find("args"); args != msg->end() && !args->is_null()) {
            // As in the window: arguments must be one object.
            if (args->is_object())
              call.args = std::move(*args);
            else
              call.args_error = platform::bad_args_text(call.cmd, "expected an object");
          }
        } else {
          if (!seen_id) return reject_line("invalid call: not a JSON object");
          call.id = *seen_id;
          ++shell.pending;
          if (!seen_cmd) return shell.reply(call.id, false, "\"invalid call: no command name\"");
          call.cmd = std::move(*seen_cmd);
          call.args_error = platform::bad_args_text(call.cmd, msg.error());
        }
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
