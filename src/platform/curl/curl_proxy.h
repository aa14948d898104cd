#pragma once
// The desktop's answer for an address turned into libcurl's proxy setting.
#include <optional>
#include <string>
#include <vector>

namespace velisk::platform {

// The first proxy URI that libcurl can use, in the form CURLOPT_PROXY takes:
// "" for a direct connection, a SOCKS 5 proxy as "socks5h://" (names are
// resolved by the proxy, as the desktop's own clients do), HTTP, HTTPS and
// SOCKS 4 / 4a proxies as given. Nothing when no URI is usable.
std::optional<std::string> curl_proxy(const std::vector<std::string>& uris);

}  // namespace velisk::platform
