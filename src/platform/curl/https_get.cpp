#include "platform/curl/https_get.h"

#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "core/update/url_parts.h"
#include "platform/curl/curl_proxy.h"

namespace velisk::platform {
namespace {

constexpr const char* kTooBigText = "téléchargement trop volumineux";

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string status_text(long status) {
  if (status >= 300 && status < 400) return "redirection refusée (HTTP " + std::to_string(status) + ")";
  return "le serveur a répondu HTTP " + std::to_string(status);
}

struct Transfer {
  CURL* curl = nullptr;
  const HttpsGetOptions* options = nullptr;
  const ChunkListener* on_chunk = nullptr;
  bool started = false;
  std::optional<std::uint64_t> total;
  std::string body;
  std::optional<std::string> failure;  // why the write step stopped the transfer

  // Runs once, with the first chunk: the status and the announced length are known by then.
  bool start() {
    started = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
      failure = status_text(status);
      return false;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      total = static_cast<std::uint64_t>(length);
    if (total && *total > options->max_bytes) {
      failure = kTooBigText;
      return false;
    }
    return true;
  }

  std::size_t take(const char* data, std::size_t length) {
    if (!started && !start()) return 0;
    if (length > options->max_bytes - body.size()) {
      failure = kTooBigText;
      return 0;
    }
    if (*on_chunk) (*on_chunk)(length, total);
    body.append(data, length);
    return length;
  }

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<Transfer*>(self)->take(data, size * count);
  }
};

// The proxy that the desktop names for the address: "" for none. Both settings
// are given, so that the environment's *_proxy and no_proxy play no part.
std::optional<std::string> use_desktop_proxy(CURL* c, const ProxyLookup& lookup, const std::string& url) {
  auto uris = lookup(url);
  if (!uris) return "proxy du bureau introuvable : " + uris.error();
  const auto proxy = curl_proxy(*uris);
  if (!proxy) return std::string("aucun proxy du bureau utilisable");
  curl_easy_setopt(c, CURLOPT_PROXY, proxy->c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "");
  return std::nullopt;
}

// A transfer cut by libcurl's clock: before the TLS session was up it is the
// connection that failed, after it the bound that the caller set.
std::string timed_out_text(CURL* c, const HttpsGetOptions& options, const char* error) {
  curl_off_t connected = 0;
  curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &connected);
  curl_off_t elapsed = 0;
  curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &elapsed);
  // libcurl checks its bound from a start a little earlier than the one its
  // reported time counts from: a cut this close to the time bound is that bound's.
  constexpr curl_off_t kSlack = 100'000;
  const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(options.time_limit).count();
  if (connected > 0 && limit > 0 && elapsed + kSlack >= limit) return options.time_limit_text;
  if (connected > 0 && options.min_speed > 0) return options.min_speed_text;
  return std::string("échec de la connexion : ") + error;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<std::string, std::string> https_get(const std::string& url, const HttpsGetOptions& options,
                                           const ChunkListener& on_chunk) {
  const auto parts = update::parse_url(url);
  if (!parts || parts->scheme != "https") return Err{std::string("adresse non HTTPS refusée")};
  init_curl_once();
  std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
  if (!curl) return Err{std::string("client HTTP indisponible")};

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.options = &options;
  transfer.on_chunk = &on_chunk;
  char error[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, ListFree> headers;
  if (!options.accept.empty()) headers.reset(curl_slist_append(nullptr, ("Accept: " + options.accept).c_str()));

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, parts->url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // A slow server fails the transfer rather than holding the command for days.
  if (options.time_limit.count() > 0)
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.time_limit.count()));
  if (options.min_speed > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.min_speed);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.min_speed_time.count()));
  }
  if (options.proxy && *options.proxy) {
    if (auto failure = use_desktop_proxy(c, *options.proxy, parts->url)) return Err{std::move(*failure)};
  }
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  if (transfer.failure) return Err{std::move(*transfer.failure)};
  if (code == CURLE_FILESIZE_EXCEEDED) return Err{std::string(kTooBigText)};
  if (code == CURLE_OPERATION_TIMEDOUT)
    return Err{timed_out_text(c, options, error[0] != '\0' ? error : curl_easy_strerror(code))};
  if (code != CURLE_OK)
    return Err{"échec de la connexion : " + std::string(error[0] != '\0' ? error : curl_easy_strerror(code))};
  // A body-less answer never reached the write step.
  if (!transfer.started && !transfer.start()) return Err{std::move(*transfer.failure)};
  return std::move(transfer.body);
}

}  // namespace velisk::platform
