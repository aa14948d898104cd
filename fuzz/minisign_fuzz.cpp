// The minisign readers: a public key or a signature file, and the checks that
// follow a signature read. The input is tried as each of them.
#include <string>

#include "core/update/base64.h"
#include "core/update/minisign.h"
#include "fuzz_check.h"

using namespace velisk;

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
  // The key the corpus is signed with has this id; another key fails first at the id.
  update::PublicKey key;
  key.key_id = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto trusted = update::verify_trusted_comment(key, *signature);
  FUZZ_CHECK(!trusted.ok());
  FUZZ_CHECK(!update::verify_file(key, *signature, "#!/bin/sh\n").ok());
  (void)update::check_release_names(signature->trusted_comment, "1.4.0", "velisk-1.4.0-installer");
  return 0;
}
