#pragma once
// minisign keys and signatures, verified with Ed25519 over the BLAKE2b-512
// hash of the file (the prehashed "ED" form). Pure: bytes in, verdict out.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velisk::update {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  KeyId key_id{};
  std::array<std::uint8_t, 64> file_signature{};    // over BLAKE2b-512 of the file
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over file_signature ‖ trusted_comment
};

// The key as the branding record holds it: the base64 text of a public-key file
// of two lines, a comment line and the key line.
Result<PublicKey, std::string> read_public_key(std::string_view text);

// A signature file: untrusted comment, signature line, trusted comment, global signature.
Result<Signature, std::string> read_signature(std::string_view text);

// The key id, then the global signature: once this passes, the trusted comment
// is the signer's own words. No file is needed.
Status<std::string> verify_trusted_comment(const PublicKey& key, const Signature& signature);

// The same checks, then the file's signature over the bytes' hash.
Status<std::string> verify_file(const PublicKey& key, const Signature& signature, std::string_view bytes);

// A signed trusted comment names the release it was made for with the fields
// "version:V" and "file:F" (fields are separated by tabs or spaces). The
// manifest is not signed, so its version and file name must be those, or an
// older signed package could be offered under a newer number.
Status<std::string> check_release_names(std::string_view trusted_comment, std::string_view version,
                                        std::string_view file_name);

}  // namespace velisk::update
