#pragma once
// The self-update service: the feed's manifest and the package fetched over
// HTTPS with libcurl, the package checked against its minisign signature in
// memory, and those same bytes started as the installer.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/proxy_lookup.h"
#include "platform/services.h"

namespace velisk::platform {

struct CurlUpdaterOptions {
  // Trusted roots in place of the system's: a seam for the loopback tests
  // only, like the shorter bounds below; the program never sets them.
  std::string ca_file;
  // A package held in memory is never larger than this.
  std::uint64_t max_package_bytes = std::uint64_t{512} << 20;
  // A manifest is a few hundred bytes: on any working link it arrives in well
  // under a second, so a feed still sending after this is cut off.
  std::chrono::seconds manifest_time_limit{30};
  // A package download slower than this for a whole minute is cut off: any
  // working link, a poor mobile one too, gives several times as much, while a
  // server that sends a few bytes a second never reaches it. The minute lets a
  // download ride out a short stall.
  long min_download_speed = 1024;  // bytes a second
  std::chrono::seconds min_download_speed_time{60};
  // Which proxy serves an address, as the desktop says; when unset, libcurl
  // reads the environment's *_proxy variables itself.
  ProxyLookup proxy_lookup;
};

class CurlUpdater final : public Updater {
 public:
  explicit CurlUpdater(CurlUpdaterOptions options = {}) : options_(std::move(options)) {}
  Result<std::optional<OfferedUpdate>, std::string> check(const UpdateConfig& config) override;
  std::string install(const UpdateConfig& config, const OfferedUpdate& offer, const ChunkListener& on_chunk) override;

 private:
  CurlUpdaterOptions options_;
};

}  // namespace velisk::platform
