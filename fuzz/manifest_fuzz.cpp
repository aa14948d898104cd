// The update manifest: what it accepts has a plain file name, a version that
// reads back as written, and an address that is fetched from the host it was
// checked for; its signature goes through the signature reader.
#include <string>

#include "core/update/manifest.h"
#include "core/update/minisign.h"
#include "core/update/url_parts.h"
#include "fuzz_check.h"

using namespace velisk;

namespace {

constexpr std::string_view kFeed = "https://updates.example.org/feed.json";

// The address a download is fetched from names the host that was checked.
void check_address(std::string_view url) {
  const auto parts = update::parse_url(url);
  if (!parts) return;
  FUZZ_CHECK(!parts->host.empty());
  const auto again = update::parse_url(parts->url);
  FUZZ_CHECK(again && again->host == parts->host && again->scheme == parts->scheme);
  if (update::download_allowed(kFeed, url))
    FUZZ_CHECK(parts->scheme == "https" && parts->host == "updates.example.org");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json = fuzz::as_text(data, size);
  if (size < 512) check_address(json);
  const auto manifest = update::read_manifest(json);
  if (!manifest) {
    FUZZ_CHECK(!manifest.error().empty());
    return 0;
  }
  FUZZ_CHECK(update::is_plain_file_name(manifest->file_name));
  FUZZ_CHECK(manifest->file_name.find('/') == std::string::npos);
  const auto version = update::parse_version(manifest->version);
  FUZZ_CHECK(version && *version == manifest->parsed);
  FUZZ_CHECK(update::version_text(*version) == manifest->version ||
             update::parse_version(update::version_text(*version)) == version);
  check_address(manifest->url);
  if (const auto signature = update::read_signature(manifest->signature))
    (void)update::check_release_names(signature->trusted_comment, manifest->version, manifest->file_name);
  return 0;
}
