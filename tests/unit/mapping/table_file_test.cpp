/*
 * Checks the two questions asked of a table file's raw bytes: which form it has, and, for a plain
 * one, what text it holds. The first test seals a small table and then damages its leading bytes,
 * because a damaged encrypted file must be reported as such and not read as plain text. The second
 * feeds exports, spreadsheet encodings and broken bytes to the text reader, which answers with
 * UTF-8 without a mark or with nothing.
 */
#include "core/mapping/table_file.h"

#include <gtest/gtest.h>

#include "core/mapping/encrypted_table.h"
#include "core/mapping/table_text.h"
#include "unit/mapping/seed_of.h"

namespace velisk {
namespace {

const std::string kMagic(reinterpret_cast<const char*>(kTableFileMagic.data()), kTableFileMagic.size());

std::string sealed(std::string_view text) {
  static constexpr std::uint8_t kPassword[] = {'p', 'w'};
  return *encrypt_table_file(text, kPassword, TableFileSalt{}, TableFileNonce{}, {8, 1, 1});
}

// Each unit is written low byte first, as the FF FE mark announces: é, U+00E9, becomes E9 00.
std::string utf16le_with_mark(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

TEST(TableFileTest, EveryOneBitFlipOfTheMagicIsADamagedEncryptedTable) {
  const std::string file = sealed("identifiant;valeur_originale;type\r\n\"CLIENT_1\";\"Jean\";\"num:CLIENT_\"\r\n");
  EXPECT_EQ(table_file_form(file), TableFileForm::encrypted);
  for (std::size_t bit = 0; bit < 8 * kMagic.size(); ++bit) {
    std::string damaged = file;
    // Byte bit / 8 has its bit bit % 8 turned over: bit 10 changes byte 1 by the value 4.
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    EXPECT_EQ(table_file_form(damaged), TableFileForm::damagedEncrypted) << "bit " << bit;
  }
  // The seven bytes ANOMAP1 alone are plain, but one more byte, even a wrong one, makes them a
  // damaged magic.
  const std::pair<std::string, TableFileForm> cases[] = {
      {"ANOMAQ2" + std::string(1, '\0') + "rest", TableFileForm::damagedEncrypted},
      {"ANOMAP1;", TableFileForm::damagedEncrypted},
      {"ANOXYZ1" + std::string(1, '\0'), TableFileForm::plain},
      {"ANOMAP1", TableFileForm::plain},
      {"", TableFileForm::plain},
      {"\xEF\xBB\xBFidentifiant;valeur_originale;type\r\n", TableFileForm::plain},
      {"id;valeur\nCLIENT_7;Alpha\n", TableFileForm::plain},
      {utf16le_with_mark(u"identifiant\tvaleur\r\n"), TableFileForm::plain},
  };
  for (const auto& [bytes, form] : cases) EXPECT_EQ(table_file_form(bytes), form) << bytes;
}

TEST(TableFileTest, PlainTablesMustBeText) {
  MappingTable own(testing::seed_of(4));
  // Values keep what the data held, control characters included.
  own.append_entry("num:CLIENT_", "CLIENT_1", "Jean\x01\x1B[0m\xC2\x85");
  own.append_entry("mot", "W", "x");
  const std::string exported = "\xEF\xBB\xBF" + write_table_text(own);
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::string> text;
  };
  // The exported table is accepted with its control characters, while the UTF-16 one holding \x01
  // is refused. A stray \xFF among valid UTF-8 letters refuses the text instead of turning it into
  // Windows-1252. The last case covers the first eight bytes of a sealed file with letters, so
  // only the bytes after them can give it away.
  const Case cases[] = {
      {"the program's own export", exported, exported.substr(3)},
      {"UTF-8 without a mark", "id;valeur\nCLIENT_7;Hélène\n", "id;valeur\nCLIENT_7;Hélène\n"},
      {"Windows-1252", "id;valeur\r\nVILLE;Besan\xE7on\r\n", "id;valeur\r\nVILLE;Besançon\r\n"},
      {"UTF-16", utf16le_with_mark(u"id\tvaleur\r\nVILLE\tBesançon\r\n"), "id\tvaleur\r\nVILLE\tBesançon\r\n"},
      {"damaged UTF-8", "id;valeur\nCLIENT_7;Hélène\xFF\nCLIENT_8;Zoë\n", std::nullopt},
      {"a zero byte in Windows-1252", "id;valeur\nA;x" + std::string(1, '\0') + "\xE9\n", std::nullopt},
      {"a byte Windows-1252 leaves undefined", "id;valeur\nA;\x81x\xE9\n", std::nullopt},
      {"a control character in UTF-16", utf16le_with_mark(u"id\tvaleur\r\nA\t\x01\r\n"), std::nullopt},
      {"an encrypted table without its magic", "identifi" + sealed(exported.substr(3)).substr(8), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_table_text(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace velisk
