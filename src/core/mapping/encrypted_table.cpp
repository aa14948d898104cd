/*
 * Writes and reads password-protected table files, on top of Argon2id from the argon2 library and
 * AES-256-GCM from OpenSSL. Both directions derive a key from the password and the header's salt
 * and costs, set the cipher up in start_gcm with the header as associated data, then pass the body
 * through run_gcm. Encryption ends by storing the tag; decryption checks it before any plaintext
 * is handed out. Keys live in one local array, which is zeroed as soon as the cipher has taken it
 * and again on scope exit.
 */
#include "core/mapping/encrypted_table.h"

#include <argon2.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/mapping/secret_buffer.h"

namespace velisk {
namespace {

// The magic takes bytes 0 to 7 and the three costs bytes 8 to 19; the 16-byte salt then ends at
// 36, and the 12-byte nonce ends at 48, the header size.
constexpr std::size_t kSaltOffset = 20;
constexpr std::size_t kNonceOffset = 36;
// EVP takes int lengths: longer texts go through in pieces.
constexpr std::size_t kCipherStep = std::size_t{1} << 30;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Zeros the key whatever way the scope is left.
struct KeyWipe {
  // A reference, so the caller's own array is cleared and not a copy; the array must outlive this
  // guard.
  TableFileKey& key;
  ~KeyWipe() { wipe_bytes(key.data(), key.size()); }
};

// Shifting instead of copying memory keeps the file's byte order the same on every host: 65536 is
// stored as 00 00 01 00.
void put_u32_le(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get_u32_le(const std::uint8_t* in) {
  // Each byte is widened to unsigned before its shift; a plain uint8_t would be promoted to int,
  // and a high byte shifted by 24 could reach the sign bit.
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

const std::uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// The cipher set up with the key and nonce, the key wiped once it is in.
Cipher start_gcm(bool encrypt, TableFileKey& key, std::span<const std::uint8_t> nonce,
                 std::span<const std::uint8_t> associated) {
  // Runs on the failure returns too, so after this call the caller's key is zeros and can't be
  // used a second time.
  KeyWipe wipe{key};
  Cipher ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return nullptr;
  const int cipher_ok = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0);
  // The order matters: the cipher is chosen first, then the nonce length is set for it, and only
  // then are key and nonce loaded. The final -1 keeps the direction chosen by the first call.
  if (cipher_ok != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data(), -1) != 1)
    return nullptr;
  int n = 0;
  // A null output pointer tells OpenSSL that these bytes are associated data: authenticated by the
  // tag but not encrypted. They must go in before any of the text.
  if (EVP_CipherUpdate(ctx.get(), nullptr, &n, associated.data(), static_cast<int>(associated.size())) != 1)
    return nullptr;
  return ctx;
}

// Runs `in` through the cipher into `out` (same size).
bool run_gcm(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  for (std::size_t done = 0; done < size;) {
    // A text of 2.5 GiB takes three steps, of 1, 1 and 0.5 GiB. GCM yields as many bytes as it is
    // given, so any other count is treated as a failure. An empty text makes no call and succeeds.
    const std::size_t step = std::min(kCipherStep, size - done);
    int n = 0;
    if (EVP_CipherUpdate(ctx, out + done, &n, in + done, static_cast<int>(step)) != 1 ||
        static_cast<std::size_t>(n) != step)
      return false;
    done += step;
  }
  return true;
}

}  // namespace

bool table_file_costs_accepted(const Argon2Costs& c) {
  // The lane bound is tested before the product is formed, so 8 * lanes is at most 128 and can't
  // wrap on a huge number read from a file. Four lanes need at least 32 KiB.
  return c.lanes >= 1 && c.lanes <= 16 && c.passes >= 1 && c.passes <= 6 && c.memory_kib <= 262144 &&
         c.memory_kib >= 8u * c.lanes;
}

bool has_table_file_magic(std::string_view bytes) {
  return bytes.size() >= kTableFileMagic.size() &&
         std::memcmp(bytes.data(), kTableFileMagic.data(), kTableFileMagic.size()) == 0;
}

bool derive_argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                     const Argon2Costs& costs, std::span<std::uint8_t> out, std::span<const std::uint8_t> secret,
                     std::span<const std::uint8_t> associated) {
  // Named fields rather than argon2id_hash_raw's positional (t, m, p), which
  // are easy to swap against the file's (m, t, p). The library only reads the
  // inputs, since no clearing flag is set.
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = static_cast<std::uint32_t>(out.size());
  ctx.pwd = const_cast<std::uint8_t*>(password.data());
  ctx.pwdlen = static_cast<std::uint32_t>(password.size());
  ctx.salt = const_cast<std::uint8_t*>(salt.data());
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  ctx.secret = const_cast<std::uint8_t*>(secret.data());
  ctx.secretlen = static_cast<std::uint32_t>(secret.size());
  ctx.ad = const_cast<std::uint8_t*>(associated.data());
  ctx.adlen = static_cast<std::uint32_t>(associated.size());
  ctx.t_cost = costs.passes;
  ctx.m_cost = costs.memory_kib;
  ctx.lanes = costs.lanes;
  ctx.threads = 1;  // the lanes give the same output on one thread; the core starts none
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  // The lengths were narrowed to 32 bits above; a longer password, salt or output is refused here,
  // before the library can work with a truncated length.
  if (password.size() > UINT32_MAX || salt.size() > UINT32_MAX || out.size() > UINT32_MAX) return false;
  const bool ok = argon2_ctx(&ctx, Argon2_id) == ARGON2_OK;
  if (!ok) wipe_bytes(out.data(), out.size());
  return ok;
}

std::optional<std::string> encrypt_table_file(std::string_view text, std::span<const std::uint8_t> password,
                                              const TableFileSalt& salt, const TableFileNonce& nonce,
                                              const Argon2Costs& costs) {
  std::string file(kTableFileHeaderSize + text.size() + kTableFileTagSize, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(file.data());
  // The header must be complete before start_gcm, which authenticates these 48 bytes as they
  // stand; a later change to them would make the file fail to open.
  std::memcpy(out, kTableFileMagic.data(), kTableFileMagic.size());
  put_u32_le(out + 8, costs.memory_kib);
  put_u32_le(out + 12, costs.passes);
  put_u32_le(out + 16, costs.lanes);
  std::memcpy(out + kSaltOffset, salt.data(), salt.size());
  std::memcpy(out + kNonceOffset, nonce.data(), nonce.size());

  TableFileKey key;
  // Covers the return on a failed derivation, which start_gcm's own wipe never sees.
  KeyWipe wipe{key};
  if (!derive_argon2id(password, salt, costs, key)) return std::nullopt;
  Cipher ctx = start_gcm(true, key, nonce, {out, kTableFileHeaderSize});
  if (!ctx) return std::nullopt;
  int n = 0;
  // GCM's final step writes no bytes of its own, so the tag's place merely serves as a valid
  // pointer there; the tag itself is written by the control call after it.
  std::uint8_t* tag = out + kTableFileHeaderSize + text.size();
  if (!run_gcm(ctx.get(), bytes_of(text), text.size(), out + kTableFileHeaderSize) ||
      EVP_EncryptFinal_ex(ctx.get(), tag, &n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTableFileTagSize, tag) != 1) {
    wipe_string(file);
    return std::nullopt;
  }
  return file;
}

GcmOpen open_aes_gcm(TableFileKey& key, std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> associated,
                     std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag,
                     std::span<std::uint8_t> out) {
  Cipher ctx = start_gcm(false, key, nonce, associated);
  if (!ctx) return GcmOpen::Failed;
  GcmOpen result = GcmOpen::Failed;
  if (run_gcm(ctx.get(), ciphertext.data(), ciphertext.size(), out.data()) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                          const_cast<std::uint8_t*>(tag.data())) == 1) {
    // The tag comparison inside the final step is constant-time.
    int n = 0;
    // The expected tag has to be set before this step, which compares it with the computed one. A
    // refusal here counts as Mismatch, while an error in the earlier cipher calls stays Failed.
    result = EVP_DecryptFinal_ex(ctx.get(), out.data() + out.size(), &n) == 1 ? GcmOpen::Ok : GcmOpen::Mismatch;
  }
  if (result != GcmOpen::Ok) wipe_bytes(out.data(), out.size());
  return result;
}

Result<std::string, TableFileError> decrypt_table_file(std::string_view file, std::span<const std::uint8_t> password) {
  // The minimum is 48 + 16 = 64 bytes, a file with an empty text. It keeps the header reads in
  // bounds and the size subtraction below from wrapping.
  if (file.size() < kTableFileHeaderSize + kTableFileTagSize || !has_table_file_magic(file))
    return Err{TableFileError::Damaged};
  const std::uint8_t* in = bytes_of(file);
  const Argon2Costs costs{get_u32_le(in + 8), get_u32_le(in + 12), get_u32_le(in + 16)};
  // These numbers come from the file before anything has authenticated them, so they must be
  // bounded before the derivation spends memory and time on them.
  if (!table_file_costs_accepted(costs)) return Err{TableFileError::Damaged};

  TableFileKey key;
  KeyWipe wipe{key};
  if (!derive_argon2id(password, {in + kSaltOffset, 16}, costs, key)) return Err{TableFileError::Damaged};

  const std::size_t size = file.size() - kTableFileHeaderSize - kTableFileTagSize;
  std::string plaintext(size, '\0');
  const GcmOpen opened =
      open_aes_gcm(key, {in + kNonceOffset, 12}, {in, kTableFileHeaderSize}, {in + kTableFileHeaderSize, size},
                   {in + kTableFileHeaderSize + size, kTableFileTagSize},
                   {reinterpret_cast<std::uint8_t*>(plaintext.data()), size});
  if (opened == GcmOpen::Ok) return plaintext;
  // A wrong password gives another key and thus another tag, which can't be told apart from
  // altered content; both are reported as WrongPassword.
  return Err{opened == GcmOpen::Mismatch ? TableFileError::WrongPassword : TableFileError::Damaged};
}

}  // namespace velisk
