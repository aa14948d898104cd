/*
 * Tests the encrypted table file from key derivation to the parsed table. A file is a 20-byte
 * header (magic and three cost numbers), a 16-byte salt, a 12-byte nonce, the ciphertext and a
 * 16-byte tag; the tests reach into it by these offsets, so a change of layout must be carried
 * through them. Salt and nonce are passed in by the caller, which makes the output repeatable and
 * lets it be compared byte for byte. Failures are told apart as Damaged, for a bad shape or
 * header, and WrongPassword, for a tag that does not match.
 */
#include "core/mapping/encrypted_table.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/mapping/secret_buffer.h"
#include "core/mapping/table_text.h"

namespace velisk {
namespace {

#include "fixtures/table/encrypted_table.inc"

// Cheap costs for tests that open many files; the reader takes any costs in bounds.
constexpr Argon2Costs kCheap{8, 1, 1};

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// The span only points into the text, so the string behind it must outlive it; do not pass a
// temporary string whose span is kept.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

template <std::size_t N>
std::array<std::uint8_t, N> filled(std::uint8_t b) {
  std::array<std::uint8_t, N> a;
  a.fill(b);
  return a;
}

const auto kPassword = bytes_of("mot de passe");

// Dereferences the result unchecked, so the costs given must be ones the writer accepts.
std::string cheap_file(std::string_view text, const Argon2Costs& costs = kCheap) {
  return *encrypt_table_file(text, kPassword, filled<16>(1), filled<12>(2), costs);
}

// Writes the lowest byte first: 65536 becomes the bytes 0, 0, 1, 0.
void set_u32(std::string& file, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>(v >> (8 * i));
}

TEST(Argon2idTest, MatchesTheReferenceVectors) {
  // The Argon2id test vector of RFC 9106 (section 5.3), with secret and associated data.
  std::array<std::uint8_t, 32> out{};
  ASSERT_TRUE(derive_argon2id(filled<32>(0x01), filled<16>(0x02), {32, 3, 4}, out, filled<8>(0x03), filled<12>(0x04)));
  EXPECT_EQ(hex(out), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
  // Without them, as table files derive (vector from Debian's argon2 tool).
  ASSERT_TRUE(derive_argon2id(bytes_of("password"), bytes_of("somesalt"), {256, 2, 2}, out));
  EXPECT_EQ(hex(out), "6d093c501fd5999645e0ea3bf620d7b8be7fd2db59c20d9fff9539da2bf57037");
}

TEST(EncryptedTableTest, FileMatchesOneMadeByAnotherImplementation) {
  const std::string_view text(reinterpret_cast<const char*>(kFixtureText), sizeof kFixtureText);
  const std::string_view fixture(reinterpret_cast<const char*>(kFixtureFile), sizeof kFixtureFile);
  TableFileSalt salt;
  TableFileNonce nonce;
  std::copy_n(kFixtureSalt, salt.size(), salt.begin());
  std::copy_n(kFixtureNonce, nonce.size(), nonce.begin());

  // The fixture's text is what the writer makes of the same table.
  Seed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
  MappingTable table(seed);
  table.append_entry("num:CLIENT_", "CLIENT_1", "Jean Dupont");
  // Quotes, a semicolon, a line break and a leading equals sign put the writer's quoting to work.
  table.append_entry("mot", "=SOMME(A1)", "dit \"bonjour\"; puis\r\npart");
  table.append_entry("ip", "10.1.2.3", "192.168.0.1");
  table.append_entry("mac", "02:1A:2B:3C:4D:5E", "00:11:22:33:44:55");
  EXPECT_EQ(write_table_text(table), text);

  // With salt and nonce taken from the fixture the encryption has one possible result, so the
  // whole file can be compared, not just opened.
  const auto file = encrypt_table_file(text, kFixturePassword, salt, nonce);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, fixture);
  const auto opened = decrypt_table_file(fixture, kFixturePassword);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, text);
}

TEST(EncryptedTableTest, EveryChangedByteIsRefused) {
  const std::string file = cheap_file("identifiant;valeur_originale;type\r\n\"A\";\"x\";\"mot\"\r\n");
  ASSERT_TRUE(decrypt_table_file(file, kPassword));
  // Cost fields (m = 8, t = 1, p = 1) stay within bounds for these changes only.
  const std::size_t costs_in_bounds[] = {8, 9, 10};
  for (std::size_t i = 0; i < file.size(); ++i) {
    std::string changed = file;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    // The first 20 bytes are checked before any key is derived. Flipping the low bit of byte 8, 9
    // or 10 makes the memory 9, 264 or 65544 KiB, all accepted, so a wrong key is derived and the
    // tag fails. Byte 11 would ask for over 16 million KiB, and bytes 12 and 16 turn passes or
    // lanes into 0.
    const bool damaged =
        i < 20 && std::find(std::begin(costs_in_bounds), std::end(costs_in_bounds), i) == std::end(costs_in_bounds);
    const auto r = decrypt_table_file(changed, kPassword);
    ASSERT_FALSE(r) << i;
    EXPECT_EQ(r.error(), damaged ? TableFileError::Damaged : TableFileError::WrongPassword) << i;
  }
  EXPECT_EQ(decrypt_table_file(file, bytes_of("mot de passe!")).error(), TableFileError::WrongPassword);
}

TEST(EncryptedTableTest, ShortFilesAndFilesWithoutMagicAreDamaged) {
  const std::string empty_text = cheap_file("");
  // 20 header bytes, 16 of salt, 12 of nonce and 16 of tag, with no ciphertext: the shortest file
  // there can be.
  ASSERT_EQ(empty_text.size(), 64u);
  const auto opened = decrypt_table_file(empty_text, kPassword);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, "");
  EXPECT_FALSE(parse_table_text(*opened, Seed{}));

  // One byte short, nothing, the magic alone, and a full-length file with another magic. The
  // explicit length 8 keeps the NUL that ends the magic.
  for (const std::string& bad : {empty_text.substr(0, 63), std::string(), std::string("ANOMAP1\0", 8),
                                 std::string("ANOMAP2\0", 8) + empty_text.substr(8)}) {
    const auto r = decrypt_table_file(bad, kPassword);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), TableFileError::Damaged);
  }
  EXPECT_TRUE(has_table_file_magic(empty_text));
  EXPECT_TRUE(has_table_file_magic(std::string("ANOMAP1\0", 8)));
  EXPECT_FALSE(has_table_file_magic("ANOMAP1"));
  EXPECT_FALSE(has_table_file_magic("BNOMAP1\0"));
}

TEST(EncryptedTableTest, CostsAreBoundedBeforeAnyDerivation) {
  struct Case {
    Argon2Costs costs;
    bool accepted;
  };
  // The cases sit on both sides of each limit: memory up to 262144 KiB, 1 to 6 passes, 1 to 16
  // lanes, and at least 8 KiB per lane. So 16 lanes take 128 KiB but not 120, and 8 * 17 KiB gives
  // 17 lanes enough memory, leaving the lane count as the reason to refuse.
  const Case cases[] = {
      {{262144, 1, 16}, true}, {{262145, 1, 1}, false}, {{8, 1, 0}, false}, {{8 * 17, 1, 17}, false},
      {{8, 0, 1}, false},      {{8, 7, 1}, false},      {{8, 6, 1}, true},  {{120, 1, 16}, false},
      {{128, 1, 16}, true},    {{7, 1, 1}, false},      {{0, 1, 1}, false}, {{UINT32_MAX, 1, 1}, false},
      {{65536, 3, 1}, true},
  };
  const std::string file = cheap_file("x;y\r\n");
  for (const auto& c : cases) {
    EXPECT_EQ(table_file_costs_accepted(c.costs), c.accepted)
        << c.costs.memory_kib << " " << c.costs.passes << " " << c.costs.lanes;
    if (c.accepted) continue;
    // A file asking for them is damaged, whatever the rest holds.
    std::string changed = file;
    set_u32(changed, 8, c.costs.memory_kib);
    set_u32(changed, 12, c.costs.passes);
    set_u32(changed, 16, c.costs.lanes);
    EXPECT_EQ(decrypt_table_file(changed, kPassword).error(), TableFileError::Damaged);
  }
  // The costs are taken from the file.
  const auto opened = decrypt_table_file(cheap_file("x;y\r\n", {128, 2, 16}), kPassword);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, "x;y\r\n");
}

TEST(EncryptedTableTest, RoundTripsKeepEveryEntryAndTheSeed) {
  MappingTable big(filled<32>(5));
  for (int i = 0; i < 100000; ++i) big.append_entry("rand:alphanum", "R" + std::to_string(i), "é" + std::to_string(i));
  for (const MappingTable& t : {big, MappingTable(filled<32>(6))}) {
    const std::string text = write_table_text(t);
    const auto opened = decrypt_table_file(cheap_file(text), kPassword);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, text);
    const auto parsed = parse_table_text(*opened, Seed{});
    ASSERT_TRUE(parsed);
    // The parser was handed a different seed, so this one must have come from the text.
    EXPECT_EQ(parsed->table.seed(), t.seed());
    EXPECT_EQ(parsed->table.entries().size(), t.entries().size());
    EXPECT_EQ(write_table_text(parsed->table), text);
  }
}

TEST(EncryptedTableTest, EachFileGetsItsOwnSaltAndNonce) {
  const auto a = *encrypt_table_file("x;y\r\n", kPassword, filled<16>(1), filled<12>(2), kCheap);
  const auto b = *encrypt_table_file("x;y\r\n", kPassword, filled<16>(3), filled<12>(4), kCheap);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(20, 28), std::string(16, '\x01') + std::string(12, '\x02'));
  EXPECT_EQ(*decrypt_table_file(a, kPassword), *decrypt_table_file(b, kPassword));
  // The header as written: magic, then the costs as 32-bit little-endian numbers.
  const auto written = *encrypt_table_file("", kPassword, filled<16>(1), filled<12>(2));
  // After the magic, 0 0 1 0 is 65536 KiB, then 3 passes and 1 lane: the default costs.
  EXPECT_EQ(written.substr(0, 20), std::string("ANOMAP1\0\0\0\1\0\3\0\0\0\1\0\0\0", 20));
}

TEST(EncryptedTableTest, AFailedTagCheckLeavesNoPlaintextBehind) {
  // The cipher writes the plaintext before it checks the tag.
  const std::string text = "identifiant;valeur_originale;type\r\n\"CLIENT_1\";\"Jean Dupont\";\"num:CLIENT_\"\r\n";
  const std::string file = cheap_file(text);
  const auto in = bytes_of(file);
  const std::size_t n = text.size();
  for (bool tampered : {false, true}) {
    TableFileKey key;
    // Derived anew in each round, because open_aes_gcm clears the key it is given, whether the tag
    // matches or not.
    ASSERT_TRUE(derive_argon2id(kPassword, in.subspan(20, 16), kCheap, key));
    std::array<std::uint8_t, 16> tag;
    std::copy_n(in.begin() + 48 + n, 16, tag.begin());
    if (tampered) tag[0] ^= 1;
    // Filled with a nonzero byte, so the zeros expected after a mismatch show that the buffer was
    // cleared and not merely left untouched.
    std::vector<std::uint8_t> out(n, 0xAA);
    // The first 48 bytes (header, salt and nonce) go in as associated data: the tag covers them
    // though they are not encrypted.
    const GcmOpen r = open_aes_gcm(key, in.subspan(36, 12), in.subspan(0, 48), in.subspan(48, n), tag, out);
    EXPECT_EQ(key, TableFileKey{});
    if (!tampered) {
      EXPECT_EQ(r, GcmOpen::Ok);
      EXPECT_EQ(std::string(out.begin(), out.end()), text);
    } else {
      EXPECT_EQ(r, GcmOpen::Mismatch);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
    }
  }
}

TEST(SecretBufferTest, WipingClearsTheWholeBuffer) {
  for (std::size_t size : {3u, 15u, 16u, 100u}) {
    std::string s(size, 'p');
    // Makes room beyond the text, since wiping must clear the full capacity and not just the used
    // bytes.
    s.reserve(size * 2);
    const char* data = s.data();
    const std::size_t capacity = s.capacity();
    wipe_string(s);
    EXPECT_TRUE(s.empty());
    // The same address means the wipe did not reallocate; the check below reads through the old
    // pointer and depends on that.
    EXPECT_EQ(s.data(), data);
    EXPECT_TRUE(std::all_of(data, data + capacity, [](char c) { return c == 0; })) << size;
  }
  SecretBuffer a(std::string_view("secret"));
  const std::uint8_t* bytes = a.bytes().data();
  SecretBuffer b = std::move(a);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b.bytes().data(), bytes);  // moved, not copied
  EXPECT_EQ(std::string(b.bytes().begin(), b.bytes().end()), "secret");
  b.wipe();
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace velisk
