/*
 * Checks how a host is taken out of an address and how two hosts decide whether a download is
 * allowed. url_host brings different spellings to one form or gives nothing when there is no host.
 * download_allowed is then tried on pairs of feed and download addresses, and accepts https from
 * the same host only.
 */
#include "core/update/url_parts.h"

#include <gtest/gtest.h>

namespace velisk::update {
namespace {

TEST(UrlHost, IsTheLowerCaseAsciiHost) {
  struct Case {
    const char* url;
    std::optional<std::string> host;
  };
  // User, password and port are dropped, while an IPv6 host keeps its brackets and is shortened,
  // so [0:0::1] becomes [::1]. Names outside ASCII take their xn-- form whatever their case. The
  // scheme is not judged here: ftp still yields a host.
  const Case cases[] = {
      {"https://Updates.Example.COM/velisk/latest.json", "updates.example.com"},
      {"https://updates.example.com:8443/x", "updates.example.com"},
      {"https://user:pw@updates.example.com/", "updates.example.com"},
      {"https://[::1]:8443/velisk/latest.json", "[::1]"},
      {"https://[0:0::1]/", "[::1]"},
      {"https://127.0.0.1/", "127.0.0.1"},
      {"https://bücher.example/", "xn--bcher-kva.example"},
      {"https://BÜCHER.example/", "xn--bcher-kva.example"},
      {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
      {"ftp://updates.example.com/", "updates.example.com"},
      {"file:///etc/passwd", std::nullopt},
      {"/velisk/latest.json", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(url_host(c.url), c.host) << c.url;
}

TEST(DownloadAllowed, OnlyHttpsFromTheFeedsOwnHost) {
  constexpr const char* feed = "https://updates.example.com/velisk/latest.json";
  struct Case {
    const char* feed;
    const char* download;
    bool allowed;
  };
  const Case cases[] = {
      {feed, "https://updates.example.com/velisk/velisk-1.4.0", true},
      {feed, "https://UPDATES.Example.com/velisk/velisk-1.4.0", true},
      {feed, "https://updates.example.com:8443/elsewhere/pkg", true},
      {feed, "http://updates.example.com/velisk/velisk-1.4.0", false},
      {feed, "ftp://updates.example.com/velisk/velisk-1.4.0", false},
      {feed, "file:///tmp/velisk-1.4.0", false},
      {feed, "https://cdn.updates.example.com/velisk-1.4.0", false},
      {feed, "https://example.com/velisk-1.4.0", false},
      {feed, "https://updates.example.com.evil.test/velisk-1.4.0", false},
      {feed, "https://evil.test/https://updates.example.com/", false},
      {feed, "/velisk/velisk-1.4.0", false},
      {"https://127.0.0.1:8443/velisk/latest.json", "https://127.0.0.1:9443/pkg", true},
      {"https://127.0.0.1/velisk/latest.json", "https://localhost/pkg", false},
      {"https://localhost/velisk/latest.json", "https://127.0.0.1/pkg", false},
      {"https://[::1]:8443/velisk/latest.json", "https://[::1]/pkg", true},
      {"https://[::1]/velisk/latest.json", "https://127.0.0.1/pkg", false},
      {"https://bücher.example/velisk/latest.json", "https://xn--bcher-kva.example/pkg", true},
      {"https://xn--bcher-kva.example/velisk/latest.json", "https://BÜCHER.example/pkg", true},
      {"https://bucher.example/velisk/latest.json", "https://bücher.example/pkg", false},
      {"not a url", "https://updates.example.com/pkg", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(download_allowed(c.feed, c.download), c.allowed) << c.feed << " → " << c.download;
}

}  // namespace
}  // namespace velisk::update
