/*
 * Runs the table file commands on an AppState and files in a temporary folder. A path is admitted
 * for reading or writing before a command may use it. A successful import replaces the table and
 * moves the change counter by one, while an export leaves both alone. Snapshots taken around the
 * calls show that a refused import leaves counter, entry count and seed as they were. The last
 * test covers how a password is taken out of a call's arguments.
 */
#include "commands/table_commands.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/mapping/encrypted_table.h"
#include "unit/app/temp_dir.h"
#include "unit/mapping/seed_of.h"

namespace velisk {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::seed_of;
using testing::write_file;

SecretBuffer password(std::string_view p) { return SecretBuffer(p); }

// Salt and nonce are fixed and not drawn at random, so the damage done to the file below hits the
// same bytes on each run.
std::string encrypted(std::string_view text, std::string_view pw) {
  return *encrypt_table_file(text, {reinterpret_cast<const std::uint8_t*>(pw.data()), pw.size()}, TableFileSalt{},
                             TableFileNonce{}, {8, 1, 1});
}

struct Snapshot {
  std::uint64_t changes;
  std::size_t entries;
  Seed seed;
  // Compares all three fields, so one EXPECT_EQ covers counter, entry count and seed. The text of
  // the entries is not part of it.
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(AppState& state) {
  // The guard lives until the result is built, so the three values belong to one state; the
  // snapshot holds copies and no lock.
  auto t = state.table.lock();
  return {(*t)->changes, (*t)->table.entries().size(), (*t)->table.seed()};
}

class TableCommandsTest : public ::testing::Test {
 protected:
  // One entry and a counter of 7 make both an emptied table and a reset counter visible.
  void SetUp() override {
    auto t = state.table.lock();
    (*t)->table.append_entry("mot", "W", "word");
    (*t)->changes = 7;
  }
  // The file exists by the time its path is admitted; a test that needs it missing removes it
  // afterwards.
  std::string admitted(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    write_file(path, bytes);
    EXPECT_TRUE(allow_read_path(state, path));
    return path;
  }

  TempDir dir;
  // GoogleTest builds a new fixture object for each test, so admitted paths and counter moves do
  // not carry over.
  AppState state{seed_of(1)};
};

TEST_F(TableCommandsTest, AFailedImportLeavesTableAndCounterAsTheyWere) {
  const std::string table = "identifiant;valeur_originale;type\r\n\"A\";\"x\";\"mot\"\r\n";
  struct Case {
    std::string name;
    std::string path;
    std::string_view password;
    ErrorCode code;
  };
  const std::string ok_file = encrypted(table, "secret");
  // The codes tell the stages apart. A lone E9 byte is not valid UTF-8, so that file decrypts but
  // counts as corrupted, while an empty text inside is a bad table. A password given for a plain
  // file does not change its verdict.
  const Case cases[] = {
      {"not chosen", dir / "never-admitted.csv", "", ErrorCode::pathNotAllowed},
      {"missing", admitted("gone.csv", ""), "", ErrorCode::fileNotFound},
      {"no password", admitted("a.bin", ok_file), "", ErrorCode::needPassword},
      {"wrong password", admitted("b.bin", ok_file), "other", ErrorCode::wrongPassword},
      {"cut short", admitted("c.bin", ok_file.substr(0, 63)), "secret", ErrorCode::corrupted},
      {"not UTF-8 inside", admitted("d.bin", encrypted("h;h\r\nA;\xE9t\xE9\r\n", "secret")), "secret",
       ErrorCode::corrupted},
      {"empty inside", admitted("e.bin", encrypted("", "secret")), "secret", ErrorCode::badTable},
      {"no table", admitted("f.csv", "hello world\n"), "", ErrorCode::badTable},
      {"header only", admitted("g.csv", "identifiant;valeur_originale;type\r\n"), "secret", ErrorCode::badTable},
  };
  // Removed only after it was admitted, so the import fails with fileNotFound and not with
  // pathNotAllowed.
  std::filesystem::remove(dir / "gone.csv");
  const Snapshot before = snapshot(state);
  for (const auto& c : cases) {
    const auto r = commands::import_table(state, c.path, password(c.password));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code(), c.code) << c.name;
    // Compared after each case, so a failure names the import that changed something.
    EXPECT_EQ(snapshot(state), before) << c.name;
  }

  // The same bytes were refused above without a password and with a wrong one, so only the
  // password makes the difference.
  const auto r = commands::import_table(state, admitted("ok.bin", ok_file), password("secret"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->count, 1u);
  EXPECT_EQ(snapshot(state).changes, before.changes + 1);
  EXPECT_NE(snapshot(state).seed, before.seed);  // no seed row: a fresh one
}

TEST_F(TableCommandsTest, ADamagedEncryptedTableNeverReplacesTheTable) {
  std::string table = "identifiant;valeur_originale;type\r\n\"" + std::string(64, 'a') + "\";\"\";\"meta:graine\"\r\n";
  for (int i = 1; i <= 60; ++i)
    table += "\"CLIENT_" + std::to_string(i) + "\";\"Nom " + std::to_string(i) + "\";\"num:CLIENT_\"\r\n";
  const std::string file = encrypted(table, "secret");
  const Snapshot before = snapshot(state);
  // One flipped bit of the magic, with or without the password: a damaged encrypted table.
  for (std::size_t bit = 0; bit < 64; ++bit) {
    std::string damaged = file;
    // bit / 8 picks one of the eight magic bytes and bit % 8 the bit in it: bit 10 flips the mask
    // 4 in byte 1.
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    const std::string path = admitted("flip" + std::to_string(bit) + ".bin", damaged);
    for (std::string_view pw : {"", "secret"}) {
      const auto r = commands::import_table(state, path, password(pw));
      ASSERT_FALSE(r) << "bit " << bit;
      EXPECT_EQ(r.error().code(), ErrorCode::corrupted) << "bit " << bit;
    }
  }
  // Without any of its magic, its bytes are no text.
  for (const std::string& bytes : {file.substr(8), "identifi" + file.substr(8)}) {
    // The first variant drops the eight magic bytes; the second puts the eight letters that begin
    // a plain header in their place, keeping the length.
    const auto r = commands::import_table(state, admitted("nomagic.bin", bytes), password(""));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), ErrorCode::badTable);
  }
  // Stands for 130 refused imports: 64 bits with two passwords each, and the two files without
  // magic.
  EXPECT_EQ(snapshot(state), before);
}

TEST_F(TableCommandsTest, ExportWritesPlainOrEncryptedAndNeverMovesTheCounter) {
  const std::string plain = dir / "t.csv", locked = dir / "t.bin";
  ASSERT_TRUE(allow_path(state, PathSet::Write, plain));
  ASSERT_TRUE(allow_path(state, PathSet::Write, locked));
  const Snapshot before = snapshot(state);

  EXPECT_EQ(commands::export_table(state, dir / "elsewhere.csv", {}).error().code(), ErrorCode::pathNotAllowed);
  // An empty password asks for plain text, any other for an encrypted file.
  ASSERT_TRUE(commands::export_table(state, plain, password("")));
  ASSERT_TRUE(commands::export_table(state, locked, password("secret")));
  EXPECT_EQ(snapshot(state), before);
  EXPECT_TRUE(read_file(plain).starts_with("\xEF\xBB\xBFidentifiant;valeur_originale;type\r\n\""));
  // The length is given because the magic ends in a zero byte; without it the string would stop
  // after ANOMAP1.
  EXPECT_TRUE(read_file(locked).starts_with(std::string("ANOMAP1\0", 8)));

  // Both read back into the same table.
  for (const auto& [path, pw] : {std::pair{plain, ""}, std::pair{locked, "secret"}}) {
    ASSERT_TRUE(allow_read_path(state, path));
    const auto r = commands::import_table(state, path, password(pw));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 1u);
    // The exported file carries the seed, so it comes back as it was, where the table without a
    // seed row got a fresh one.
    EXPECT_EQ(snapshot(state).seed, seed_of(1));
  }
  // One step for each of the two imports and none for the exports.
  EXPECT_EQ(snapshot(state).changes, before.changes + 2);
  EXPECT_TRUE(*commands::is_encrypted_table_file(state, locked));
  EXPECT_FALSE(*commands::is_encrypted_table_file(state, plain));
}

TEST(PasswordArgumentTest, TheCallsCopyIsOverwritten) {
  const std::string long_password(40, 'p');
  // Common standard libraries keep a short string inside the object and a long one on the heap, so
  // both places are tried.
  for (const std::string& pw : {std::string("short"), long_password}) {
    platform::Call call;
    call.args = {{"path", "/x"}, {"password", pw}};
    // A reference into the call's own JSON. Address and capacity are noted now, since the string
    // is empty after the call.
    const auto& held = call.args["password"].get_ref<const std::string&>();
    const char* data = held.data();
    const std::size_t capacity = held.capacity();
    const auto read = commands::password_argument(call);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->bytes().begin(), read->bytes().end()), pw);
    EXPECT_TRUE(held.empty());
    // The whole capacity must be zero, not just the password's length. The read relies on the
    // string being cleared in place: had its buffer been released, data would dangle.
    EXPECT_TRUE(std::all_of(data, data + capacity, [](char c) { return c == 0; }));
  }
  // A missing password and a null one both read as an empty password, not as an error.
  for (const auto& absent : {nlohmann::json::object(), nlohmann::json{{"password", nullptr}}}) {
    platform::Call call;
    call.args = absent;
    const auto read = commands::password_argument(call);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->empty());
  }
  platform::Call call;
  // The command's name is set because the error text quotes it.
  call.cmd = "table_import";
  call.args = {{"password", 5}};
  const auto refused = commands::password_argument(call);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "invalid args `password` for command `table_import`: invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace velisk
