#pragma once
// A minisign signer for the tests: an Ed25519 key made fresh with OpenSSL,
// written and used the way minisign writes and signs ("ED": the BLAKE2b-512
// hash of the file is signed, then the signature with the trusted comment).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace velisk::testing {

inline std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

class TestSigner {
 public:
  explicit TestSigner(std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08") : key_id_(std::move(key_id)) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &key);
    key_.reset(key);
  }

  // The key as the branding record holds it: base64 of the two-line public-key file.
  std::string public_key_text() const {
    std::array<unsigned char, 32> raw{};
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
    const std::string line = base64("Ed" + key_id_ + std::string(reinterpret_cast<const char*>(raw.data()), 32));
    return base64("untrusted comment: minisign public key 0807060504030201\n" + line + "\n");
  }

  // A minisign signature file for `file` with the given trusted comment.
  std::string sign(std::string_view file, std::string_view trusted_comment) const {
    std::array<unsigned char, 64> hash{};
    unsigned int n = 0;
    EVP_Digest(file.data(), file.size(), hash.data(), &n, EVP_blake2b512(), nullptr);
    const std::string signature = raw_sign(std::string(reinterpret_cast<const char*>(hash.data()), hash.size()));
    const std::string global = raw_sign(signature + std::string(trusted_comment));
    return "untrusted comment: signature from minisign secret key\n" + base64("ED" + key_id_ + signature) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64(global) + "\n";
  }

  std::string raw_sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    std::string out(64, '\0');
    std::size_t length = out.size();
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return out;
  }

 private:
  std::string key_id_;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

}  // namespace velisk::testing
