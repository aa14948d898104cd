// The update commands' bodies over the real libcurl service, for the loopback
// tests: the feed, the key, a test CA and shorter bounds come from the command
// line, which the program itself never reads.
//   velisk-update-probe check|install FEED_URL PUBKEY CA_FILE [MAX_PACKAGE_BYTES]
//                       [--manifest-seconds N] [--min-speed BYTES_A_SECOND/SECONDS]
//                       [--desktop-proxy]
// --desktop-proxy asks the desktop's proxy resolver (GIO) as the program does;
// a build without the desktop answers exit code 4 to it.
// Prints each event as {"event", "payload"} and the outcome as {"ok", "result"}
// or {"ok", "error"}, then exits 3. A started installer ends the process with 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "commands/update_commands.h"
#include "platform/curl/curl_updater.h"
#ifdef VELISK_PROBE_DESKTOP_PROXY
#include "shell/gtk/desktop_proxy.h"
#endif

namespace {

class PrintingShell final : public velisk::platform::Shell {
 public:
  void post(std::function<void()> fn) override { fn(); }
  bool on_main_thread() const override { return true; }
  void reply(std::uint64_t, bool, const std::string&) override {}
  void channel_message(std::uint64_t, const std::string&) override {}
  void emit(std::string_view event, const std::string& payload) override {
    const std::lock_guard lock(mutex_);
    std::printf("{\"event\":\"%.*s\",\"payload\":%s}\n", static_cast<int>(event.size()), event.data(), payload.c_str());
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: %s check|install FEED_URL PUBKEY CA_FILE [MAX_PACKAGE_BYTES] [--manifest-seconds N]"
                 " [--min-speed BYTES/SECONDS] [--desktop-proxy]\n",
                 argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  const velisk::platform::UpdateConfig config{argv[2], argv[3]};
  velisk::platform::CurlUpdaterOptions options;
  options.ca_file = argv[4];
  for (int i = 5; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--manifest-seconds" && i + 1 < argc) {
      options.manifest_time_limit = std::chrono::seconds(std::strtol(argv[++i], nullptr, 10));
    } else if (arg == "--min-speed" && i + 1 < argc) {
      char* slash = nullptr;
      options.min_download_speed = std::strtol(argv[++i], &slash, 10);
      options.min_download_speed_time = std::chrono::seconds(std::strtol(slash + (*slash == '/'), nullptr, 10));
    } else if (arg == "--desktop-proxy") {
#ifdef VELISK_PROBE_DESKTOP_PROXY
      options.proxy_lookup = velisk::gtk::desktop_proxy_lookup();
#else
      std::fprintf(stderr, "%s: built without the desktop\n", argv[0]);
      return 4;
#endif
    } else if (!arg.starts_with("--")) {
      options.max_package_bytes = std::strtoull(argv[i], nullptr, 10);
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  velisk::platform::CurlUpdater updater(std::move(options));
  PrintingShell shell;

  const auto result = mode == "install" ? velisk::commands::run_update_install(config, &updater, shell)
                                        : velisk::commands::run_update_check(config, &updater);
  if (result)
    std::printf("{\"ok\":true,\"result\":%s}\n", result->c_str());
  else
    std::printf("{\"ok\":false,\"error\":%s}\n", result.error().to_json().c_str());
  return 3;
}
