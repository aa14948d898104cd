// The password-protected table file. Costs out of bounds are refused before
// any derivation; the run only derives for files of small costs, so that its
// time goes into the header and bound checks rather than into Argon2. A text
// sealed with small costs opens again to the same text.
#include <array>
#include <string>

#include "core/mapping/encrypted_table.h"
#include "core/mapping/table_text.h"
#include "fuzz_check.h"

using namespace velisk;

namespace {

// The seeds are sealed with this password and these costs (fuzz/corpus/encrypted_table).
constexpr std::array<std::uint8_t, 6> kPassword{'f', 'u', 'z', 'z', 'p', 'w'};
constexpr Argon2Costs kSmallCosts{8, 1, 1};

std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file = fuzz::as_text(data, size);
  const bool framed = file.size() >= kTableFileHeaderSize + kTableFileTagSize && has_table_file_magic(file);
  bool cheap = true;
  bool accepted = false;
  if (framed) {
    const Argon2Costs costs{u32_at(file, 8), u32_at(file, 12), u32_at(file, 16)};
    accepted = table_file_costs_accepted(costs);
    cheap = costs.memory_kib <= 64 && costs.passes <= 2 && costs.lanes <= 2;
  }
  if (cheap || !accepted) {
    const auto opened = decrypt_table_file(file, kPassword);
    if (!framed || !accepted) FUZZ_CHECK(!opened.ok() && opened.error() == TableFileError::Damaged);
    if (opened) (void)parse_table_text(*opened, Seed{});
  }

  // Sealing the bytes as a text and opening them again gives them back.
  if (file.size() <= 4096) {
    TableFileSalt salt{};
    TableFileNonce nonce{};
    for (std::size_t i = 0; i < file.size() && i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(file[i]);
    const auto sealed = encrypt_table_file(file, kPassword, salt, nonce, kSmallCosts);
    FUZZ_CHECK(sealed.has_value());
    FUZZ_CHECK(sealed->size() == file.size() + kTableFileHeaderSize + kTableFileTagSize);
    const auto opened = decrypt_table_file(*sealed, kPassword);
    FUZZ_CHECK(opened.ok() && *opened == file);
    constexpr std::array<std::uint8_t, 5> kOther{'o', 't', 'h', 'e', 'r'};
    const auto refused = decrypt_table_file(*sealed, kOther);
    FUZZ_CHECK(!refused.ok() && refused.error() == TableFileError::WrongPassword);
  }
  return 0;
}
