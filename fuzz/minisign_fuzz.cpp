// The minisign readers: a public key or a signature file, and the checks that
// follow a signature read. The input is tried as each of them.
#include <string>

#include "core/update/base64.h"
#include "core/update/minisign.h"
#include "fuzz_check.h"

using namespace velisk;

namespace {

// The key that signed corpus/minisign/signature.minisig (over "#!/bin/sh\n"), so
// that mutations of it reach the checks past the signature.
constexpr std::string_view kKeyText =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDgwNzA2MDUwNDAzMDIwMQpSV1FCQWdNRUJRWUhDQXFVZXRLNkk1TU9sNjVWRFozNVZzUXRldGRrUENBck5nODFwbzdlQ2hFWgo=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  if (const auto bytes = update::decode_base64(text)) {
    // Four characters for every three bytes, padding included.
    FUZZ_CHECK(text.size() % 4 == 0 && bytes->size() / 3 == (text.size() / 4) - (bytes->size() % 3 != 0));
  }

  (void)update::read_public_key(text);

  const auto signature = update::read_signature(text);
  if (!signature) {
    FUZZ_CHECK(!signature.error().empty());
    return 0;
  }
  static const auto key = update::read_public_key(kKeyText);
  FUZZ_CHECK(key.ok());
  const bool trusted = update::verify_trusted_comment(*key, *signature).ok();
  // The file's signature is checked only once the trusted comment is.
  if (update::verify_file(*key, *signature, "#!/bin/sh\n").ok()) FUZZ_CHECK(trusted);
  (void)update::check_release_names(signature->trusted_comment, "1.4.0", "velisk-1.4.0-installer");
  return 0;
}
