#pragma once
// One HTTPS GET with libcurl, the body collected in memory up to a cap. Only
// HTTPS is spoken, the server's certificate and name are verified, and a
// redirect is not followed: its status is a failure like any outside 200–299.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/result.h"
#include "platform/proxy_lookup.h"
#include "platform/services.h"

namespace velisk::platform {

struct HttpsGetOptions {
  std::uint64_t max_bytes = 0;  // a longer body, announced or received, fails the transfer
  std::string accept;           // the Accept header; empty for curl's default
  std::string ca_file;          // trusted roots in place of the system's; only tests set it
  // The whole transfer, connection included, ends within this; cut once the
  // TLS session is up, it fails with `time_limit_text` (before, it is the
  // connection that failed). Zero for no bound.
  std::chrono::seconds time_limit{0};
  std::string time_limit_text;
  // Slower than `min_speed` bytes a second for `min_speed_time` on end fails
  // the transfer with `min_speed_text`; zero for no floor.
  long min_speed = 0;
  std::chrono::seconds min_speed_time{0};
  std::string min_speed_text;
  // The desktop's proxy for the address; when unset, libcurl reads the
  // environment's *_proxy variables itself.
  const ProxyLookup* proxy = nullptr;
};

// The body, or why it could not be fetched (in French). `on_chunk` hears every
// chunk before it is kept.
Result<std::string, std::string> https_get(const std::string& url, const HttpsGetOptions& options,
                                           const ChunkListener& on_chunk = {});

}  // namespace velisk::platform
