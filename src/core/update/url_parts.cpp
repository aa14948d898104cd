/*
 * Splits a URL with libcurl's parser into scheme, host and whole text, and compares hosts to
 * decide whether a download address is acceptable. url_host and download_allowed both rest on
 * parse_url, so international names and letter case are brought to one form before hosts are
 * compared.
 */
#include "core/update/url_parts.h"

#include <locale.h>

#include <curl/curl.h>

namespace velisk::update {
namespace {

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

struct UrlHandle {
  CURLU* handle = curl_url();
  ~UrlHandle() { curl_url_cleanup(handle); }
};

// libidn2 reads a host in the thread's character set; ours are UTF-8 texts
// whatever the process locale, so the conversion runs under C.UTF-8.
class Utf8Characters {
 public:
  Utf8Characters() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // uselocale changes the calling thread alone and returns the locale it had, which the
    // destructor puts back. If C.UTF-8 cannot be loaded, previous_ stays zero and nothing is
    // switched or restored.
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Characters() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  Utf8Characters(const Utf8Characters&) = delete;
  Utf8Characters& operator=(const Utf8Characters&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

void lower_ascii(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
  const std::string copy(text);  // the parser reads a NUL-ended text
  // A NUL inside the text would hide the rest from the parser, so such a text is refused.
  if (copy.size() != std::char_traits<char>::length(copy.c_str())) return std::nullopt;
  UrlHandle url;
  if (url.handle == nullptr) return std::nullopt;
  Utf8Characters utf8;
  // Schemes that libcurl cannot fetch are still parsed, so success here says nothing about the
  // scheme; download_allowed tests it.
  if (curl_url_set(url.handle, CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  CurlText scheme, host, whole;
  if (curl_url_get(url.handle, CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
      curl_url_get(url.handle, CURLUPART_HOST, &host.text, CURLU_PUNYCODE) != CURLUE_OK ||
      curl_url_get(url.handle, CURLUPART_URL, &whole.text, CURLU_PUNYCODE) != CURLUE_OK)
    return std::nullopt;
  UrlParts parts{scheme.text, host.text, whole.text};
  if (parts.host.empty()) return std::nullopt;
  lower_ascii(parts.scheme);
  lower_ascii(parts.host);
  return parts;
}

std::optional<std::string> url_host(std::string_view text) {
  auto parts = parse_url(text);
  if (!parts) return std::nullopt;
  return std::move(parts->host);
}

bool download_allowed(std::string_view feed_url, std::string_view download_url) {
  const auto feed = parse_url(feed_url);
  const auto download = parse_url(download_url);
  // Hosts must be equal in full: a subdomain of the feed's host is refused.
  return feed && download && download->scheme == "https" && feed->host == download->host;
}

}  // namespace velisk::update
