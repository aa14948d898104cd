#pragma once
// URLs of the update feed and of its packages, read by libcurl's own parser so
// that the host checked here is the host the download connects to.
#include <optional>
#include <string>
#include <string_view>

namespace velisk::update {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, domain names in their ASCII (punycode) form, IPv6 in brackets
  std::string url;     // the whole URL with that ASCII host, as the fetch is given it
};

// Nothing when the text is not an absolute URL or has no host.
std::optional<UrlParts> parse_url(std::string_view text);

// The host of a URL in lower case, or nothing.
std::optional<std::string> url_host(std::string_view text);

// A package may come only over HTTPS from the feed's own host (port and path
// may differ); every other address is refused, and so is a feed without a host.
bool download_allowed(std::string_view feed_url, std::string_view download_url);

}  // namespace velisk::update
