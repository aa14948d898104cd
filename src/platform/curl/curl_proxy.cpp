#include "platform/curl/curl_proxy.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/text/case_map.h"

namespace velisk::platform {
namespace {

// Each scheme the desktop may name, and the one libcurl is given for it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kSchemes{{
    {"http", "http"},
    {"https", "https"},
    {"socks", "socks5h"},  // any SOCKS version: the desktop tries 5 first
    {"socks5", "socks5h"},
    {"socks5h", "socks5h"},
    {"socks4a", "socks4a"},
    {"socks4", "socks4"},
}};

}  // namespace

std::optional<std::string> curl_proxy(const std::vector<std::string>& uris) {
  for (const std::string& uri : uris) {
    const std::size_t colon = uri.find("://");
    if (colon == std::string::npos || colon == 0) continue;
    std::string scheme = uri.substr(0, colon);
    for (char& c : scheme) c = text::fold_ascii_char(static_cast<unsigned char>(c));
    const std::string_view rest = std::string_view(uri).substr(colon + 3);
    if (scheme == "direct") return std::string();
    // A proxy without a host cannot be reached.
    if (rest.empty() || rest.front() == ':' || rest.front() == '/') continue;
    for (const auto& [given, used] : kSchemes)
      if (scheme == given) return std::string(used) + "://" + std::string(rest);
  }
  return std::nullopt;
}

}  // namespace velisk::platform
