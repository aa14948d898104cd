#pragma once
// Which proxies the desktop has chosen for an address.
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace velisk::platform {

// The proxies that serve `url`, best first, as URIs: "direct://" for none,
// "http://host:port", "https://…", "socks5://…", "socks4a://…", "socks4://…",
// with the user and password in the URI when the settings hold them; or why
// the desktop could not say (in French). Blocks: called on the worker thread
// of the transfer, never on the main thread.
using ProxyLookup = std::function<Result<std::vector<std::string>, std::string>(const std::string& url)>;

}  // namespace velisk::platform
