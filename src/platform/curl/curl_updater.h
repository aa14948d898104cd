#pragma once
// The self-update service: the feed's manifest and the package fetched over
// HTTPS with libcurl, the package checked against its minisign signature in
// memory, and those same bytes started as the installer.
#include <cstdint>
#include <string>

#include "platform/services.h"

namespace velisk::platform {

struct CurlUpdaterOptions {
  // Trusted roots in place of the system's: a seam for the loopback tests
  // only; the program never sets it.
  std::string ca_file;
  // A package held in memory is never larger than this.
  std::uint64_t max_package_bytes = std::uint64_t{512} << 20;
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
