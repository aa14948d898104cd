#pragma once
// The password-protected table file: a 48-byte header (magic "ANOMAP1\0", the
// Argon2id memory cost in KiB, passes and lanes as 32-bit little-endian
// numbers, a 16-byte salt, a 12-byte nonce), then the table text encrypted
// with AES-256-GCM under the Argon2id key of the password, then the 16-byte
// tag. The header is the cipher's additional data, so a change to the costs,
// the salt or the nonce is caught like a change to the content.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velisk {

inline constexpr std::array<std::uint8_t, 8> kTableFileMagic{'A', 'N', 'O', 'M', 'A', 'P', '1', 0};
inline constexpr std::size_t kTableFileHeaderSize = 48;
inline constexpr std::size_t kTableFileTagSize = 16;
inline constexpr std::size_t kTableFileKeySize = 32;

using TableFileSalt = std::array<std::uint8_t, 16>;
using TableFileNonce = std::array<std::uint8_t, 12>;
using TableFileKey = std::array<std::uint8_t, kTableFileKeySize>;

struct Argon2Costs {
  std::uint32_t memory_kib;
  std::uint32_t passes;
  std::uint32_t lanes;
};
// What a new file is written with: 64 MiB, three passes, one lane.
inline constexpr Argon2Costs kTableFileCosts{65536, 3, 1};

// The costs a file may ask for: 1 to 16 lanes, 1 to 6 passes, at most 256 MiB
// and at least 8 KiB per lane. Checked before any derivation, so that a file
// cannot make the reader spend unbounded memory or time.
bool table_file_costs_accepted(const Argon2Costs& costs);

// Whether the bytes begin with the magic (a file shorter than it never does).
bool has_table_file_magic(std::string_view bytes);

// Argon2id, version 0x13. The secret and the associated data stay empty for
// table files. False when the library refuses the parameters or memory runs out.
bool derive_argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                     const Argon2Costs& costs, std::span<std::uint8_t> out, std::span<const std::uint8_t> secret = {},
                     std::span<const std::uint8_t> associated = {});

// The whole file for a table text and a non-empty password. The salt and the
// nonce come from the caller (fresh random bytes for every file); nothing when
// the derivation or the cipher fails.
std::optional<std::string> encrypt_table_file(std::string_view text, std::span<const std::uint8_t> password,
                                              const TableFileSalt& salt, const TableFileNonce& nonce,
                                              const Argon2Costs& costs = kTableFileCosts);

enum class TableFileError {
  WrongPassword,  // the tag does not match: another password, or altered bytes
  Damaged,        // too short, no magic, costs out of bounds, derivation failed
};

// The plaintext of a file, when the password opens it.
Result<std::string, TableFileError> decrypt_table_file(std::string_view file, std::span<const std::uint8_t> password);

enum class GcmOpen { Ok, Mismatch, Failed };

// AES-256-GCM decryption of `ciphertext` into `out` (of the same size). The
// key is overwritten with zeros as soon as the cipher holds it. The cipher
// writes the plaintext before it checks the tag: unless the answer is `ok`,
// `out` is overwritten with zeros before the return.
GcmOpen open_aes_gcm(TableFileKey& key, std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> associated,
                     std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag,
                     std::span<std::uint8_t> out);

}  // namespace velisk
