#include "platform/curl/curl_proxy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velisk {
namespace {

TEST(CurlProxyTest, FirstUsableAnswerOfTheDesktop) {
  const struct {
    std::vector<std::string> uris;
    std::optional<std::string> proxy;
  } cases[] = {
      {{"direct://"}, ""},
      {{"http://proxy.example:3128"}, "http://proxy.example:3128"},
      {{"http://user:p%40ss@proxy.example:3128"}, "http://user:p%40ss@proxy.example:3128"},
      {{"https://proxy.example:443"}, "https://proxy.example:443"},
      {{"HTTP://proxy.example:3128"}, "http://proxy.example:3128"},
      {{"http://[::1]:3128"}, "http://[::1]:3128"},
      // The desktop's SOCKS 5 hands names to the proxy: so must libcurl.
      {{"socks5://s.example:1080", "socks4a://s.example:1080", "socks4://s.example:1080"}, "socks5h://s.example:1080"},
      {{"socks://s.example:1080"}, "socks5h://s.example:1080"},
      {{"socks4a://s.example:1080"}, "socks4a://s.example:1080"},
      {{"socks4://s.example:1080"}, "socks4://s.example:1080"},
      {{"ftp://p.example:21", "direct://"}, ""},
      {{"gopher://p.example", "http://proxy.example:8080"}, "http://proxy.example:8080"},
      {{"http://", "http://:8080", "noscheme", "://x", "http://proxy.example:1"}, "http://proxy.example:1"},
      {{"http://proxy.example:3128", "direct://"}, "http://proxy.example:3128"},
      {{}, std::nullopt},
      {{"ftp://p.example:21"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string seen;
    for (const auto& u : c.uris) seen += u + " ";
    EXPECT_EQ(platform::curl_proxy(c.uris), c.proxy) << seen;
  }
}

}  // namespace
}  // namespace velisk
