/*
 * Looks for a newer release on the feed and installs it. check fetches the manifest, compares its
 * version with the running one and verifies the signed comment before it makes an offer. install
 * takes such an offer, verifies it again, downloads the package into memory, checks its size and
 * signature, and hands the bytes to the installer start. Both stop at the first failure and return
 * its reason; when install succeeds it does not return, because the process exits.
 */
#include "platform/curl/curl_updater.h"

#include <cstdio>
#include <cstdlib>

#include "core/update/manifest.h"
#include "core/update/minisign.h"
#include "core/update/version.h"
#include "platform/curl/https_get.h"
#include "platform/posix/installer_start.h"

namespace velisk::platform {
namespace {

constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;

// The key and the signature of an offer, with the signed trusted comment
// confirming the version and the file name that the unsigned manifest gives.
Result<std::pair<update::PublicKey, update::Signature>, std::string> signed_release(const UpdateConfig& config,
                                                                                    std::string_view signature_text,
                                                                                    std::string_view version,
                                                                                    std::string_view file_name) {
  // The order matters: until the global signature holds, the trusted comment is just text that
  // came with the manifest, and matching names against it would prove nothing.
  auto key = update::read_public_key(config.pubkey);
  if (!key) return Err{std::move(key.error())};
  auto signature = update::read_signature(signature_text);
  if (!signature) return Err{std::move(signature.error())};
  if (auto r = update::verify_trusted_comment(*key, *signature); !r) return Err{std::move(r.error())};
  if (auto r = update::check_release_names(signature->trusted_comment, version, file_name); !r)
    return Err{std::move(r.error())};
  return std::pair{std::move(*key), std::move(*signature)};
}

std::string seconds_text(std::chrono::seconds s) { return std::to_string(s.count()) + " s"; }

// 1024 gives "1 Kio/s" and 1500 gives "1500 o/s", so no rounding alters the limit that is named.
std::string speed_text(long bytes) {
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " Kio/s";
  return std::to_string(bytes) + " o/s";
}

}  // namespace

// Err is a failure, an empty optional means no newer release, and a filled one is an offer whose
// version and file name are confirmed by the signature. The package itself has not been fetched at
// this point.
Result<std::optional<OfferedUpdate>, std::string> CurlUpdater::check(const UpdateConfig& config) {
  // An unreadable key fails before the feed is asked.
  if (auto key = update::read_public_key(config.pubkey); !key) return Err{std::move(key.error())};
  HttpsGetOptions get;
  get.max_bytes = kMaxManifestBytes;
  get.accept = "application/json";
  get.ca_file = options_.ca_file;
  get.time_limit = options_.manifest_time_limit;
  get.time_limit_text = "manifeste non reçu en " + seconds_text(options_.manifest_time_limit);
  get.proxy = &options_.proxy_lookup;
  auto text = https_get(config.feed_url, get);
  if (!text) return Err{std::move(text.error())};
  auto manifest = update::read_manifest(*text);
  if (!manifest) return Err{std::move(manifest.error())};
  // An equal or older version ends here, before its signature is read, so a bad signature is
  // reported only for a newer release. Comparing triples puts 1.10.0 above 1.9.0, which comparing
  // text would not.
  if (!(manifest->parsed > update::running_version())) return std::optional<OfferedUpdate>{};
  if (auto r = signed_release(config, manifest->signature, manifest->version, manifest->file_name); !r)
    return Err{std::move(r.error())};
  return std::optional<OfferedUpdate>{OfferedUpdate{std::move(manifest->version), std::move(manifest->notes),
                                                    std::move(manifest->url), std::move(manifest->file_name),
                                                    manifest->size, std::move(manifest->signature)}};
}

std::string CurlUpdater::install(const UpdateConfig& config, const OfferedUpdate& offer,
                                 const ChunkListener& on_chunk) {
  // The offer comes back through the caller, so its signature and names are checked again, before
  // anything is downloaded.
  auto release = signed_release(config, offer.signature, offer.version, offer.file_name);
  if (!release) return std::move(release.error());
  if (offer.size > options_.max_package_bytes) return "paquet trop volumineux";
  // The manifest's size bounds the download: a server that sends more is cut off.
  HttpsGetOptions get;
  get.max_bytes = offer.size;
  get.accept = "application/octet-stream";
  get.ca_file = options_.ca_file;
  get.min_speed = options_.min_download_speed;
  get.min_speed_time = options_.min_download_speed_time;
  get.min_speed_text = "téléchargement trop lent : moins de " + speed_text(options_.min_download_speed) + " pendant " +
                       seconds_text(options_.min_download_speed_time);
  get.proxy = &options_.proxy_lookup;
  auto bytes = https_get(offer.url, get, on_chunk);
  if (!bytes) return std::move(bytes.error());
  // A body shorter than announced stays within the limit above, so the exact size is tested here.
  if (bytes->size() != offer.size) return "taille du paquet inattendue";
  const auto& [key, signature] = *release;
  if (auto r = update::verify_file(key, signature, *bytes); !r) return std::move(r.error());
  // The bytes just verified are the ones written and started: nothing is read again.
  if (auto r = posix::start_installer(*bytes); !r) return std::move(r.error());
  // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
  // written out first.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace velisk::platform
