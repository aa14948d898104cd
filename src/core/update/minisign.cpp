/*
 * Reads minisign public keys and signature files and verifies them with OpenSSL. Two signatures
 * are checked in order: the global one covers the file signature followed by the trusted comment,
 * and the file one covers the BLAKE2b-512 hash of the bytes. The readers check lengths and
 * prefixes before copying into fixed arrays, which the verifiers then use as they are.
 * check_release_names compares text alone, so its answer means something only for a comment that
 * verify_trusted_comment has already accepted.
 */
#include "core/update/minisign.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <openssl/evp.h>

#include "core/update/base64.h"

namespace velisk::update {
namespace {

constexpr const char* kBadKeyText = "clé publique des mises à jour illisible";
constexpr const char* kBadSignatureText = "signature illisible";

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The lines of a small file, each without its LF or CRLF; a final line break ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b", an empty
  // text gives no lines, and a blank line counts as a line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// `from` must hold at least N bytes: nothing is checked here, so callers test the decoded length
// first.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
  std::memcpy(out.data(), from.data(), N);
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// True only for a valid signature; a key that cannot be loaded or a failed allocation counts as
// invalid too.
bool ed25519_verify(const PublicKey& key, const std::array<std::uint8_t, 64>& signature, const unsigned char* message,
                    std::size_t length) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // Ed25519 does its own hashing, so no digest is named, and the message is given whole in one
  // call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message, length) == 1;
}

std::optional<std::array<unsigned char, 64>> blake2b_512(std::string_view bytes) {
  std::array<unsigned char, 64> hash{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &length, EVP_blake2b512(), nullptr) != 1 ||
      length != hash.size())
    return std::nullopt;
  return hash;
}

// The field `name` ("version:", "file:") of a trusted comment: its one value,
// or nothing when it is absent or given twice.
std::optional<std::string_view> comment_field(std::string_view comment, std::string_view name) {
  std::optional<std::string_view> found;
  std::size_t pos = 0;
  while (pos < comment.size()) {
    // The last field may have no separator after it, so its end is clamped to the size; pos then
    // passes the size and ends the loop. Runs of separators yield empty fields, which match
    // neither name.
    const std::size_t end = std::min(comment.find_first_of(" \t", pos), comment.size());
    const std::string_view field = comment.substr(pos, end - pos);
    if (field.starts_with(name)) {
      if (found) return std::nullopt;
      found = field.substr(name.size());
    }
    pos = end + 1;
  }
  return found;
}

}  // namespace

Result<PublicKey, std::string> read_public_key(std::string_view text) {
  // The outer base64 holds a whole two-line file, whose second line is base64 in its turn.
  const auto file = decode_base64(trim_ascii(text));
  if (!file) return Err{std::string(kBadKeyText)};
  const auto lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:")) return Err{std::string(kBadKeyText)};
  const auto raw = decode_base64(lines[1]);
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return Err{std::string(kBadKeyText)};
  PublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

Result<Signature, std::string> read_signature(std::string_view text) {
  const auto lines = lines_of(text);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrusted))
    return Err{std::string(kBadSignatureText)};
  const auto raw = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // The signature line is 2 + 8 + 64 = 74 bytes: algorithm, key id and signature. The global
  // signature stands alone in its 64.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) return Err{std::string(kBadSignatureText)};
  // "Ed" signs the whole file rather than its hash; only the hashed form is accepted.
  if (raw->compare(0, 2, "ED") != 0) return Err{std::string("signature d'un type non pris en charge")};
  Signature s;
  copy_bytes(s.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(s.file_signature, std::string_view(*raw).substr(10, 64));
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_bytes(s.global_signature, *global);
  return s;
}

Status<std::string> verify_trusted_comment(const PublicKey& key, const Signature& signature) {
  if (signature.key_id != key.key_id) return Err{std::string("signature faite avec une autre clé")};
  // The parts must be joined in the order they were signed, file signature first. Covering both
  // ties this comment to this file signature, so one taken from another release fails.
  std::string signed_part;
  signed_part.reserve(signature.file_signature.size() + signature.trusted_comment.size());
  signed_part.append(reinterpret_cast<const char*>(signature.file_signature.data()), signature.file_signature.size());
  signed_part += signature.trusted_comment;
  if (!ed25519_verify(key, signature.global_signature, reinterpret_cast<const unsigned char*>(signed_part.data()),
                      signed_part.size()))
    return Err{std::string("commentaire signé invalide")};
  return ok_unit;
}

Status<std::string> verify_file(const PublicKey& key, const Signature& signature, std::string_view bytes) {
  if (auto r = verify_trusted_comment(key, signature); !r) return r;
  const auto hash = blake2b_512(bytes);
  // A hash that could not be computed is reported as an invalid signature, so that failure ends in
  // a refusal too.
  if (!hash || !ed25519_verify(key, signature.file_signature, hash->data(), hash->size()))
    return Err{std::string("signature du paquet invalide")};
  return ok_unit;
}

Status<std::string> check_release_names(std::string_view trusted_comment, std::string_view version,
                                        std::string_view file_name) {
  // An absent or repeated field comes back as an empty optional, which equals no text, not even an
  // empty version.
  if (comment_field(trusted_comment, "version:") != version)
    return Err{std::string("la signature ne porte pas sur la version proposée")};
  if (comment_field(trusted_comment, "file:") != file_name)
    return Err{std::string("la signature ne porte pas sur le fichier proposé")};
  return ok_unit;
}

}  // namespace velisk::update
