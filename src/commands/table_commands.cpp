#include "commands/table_commands.h"

#include <array>

#include "app/admitted_read.h"
#include "app/args.h"
#include "app/file_read.h"
#include "app/path_admission.h"
#include "app/replies/table_json.h"
#include "app/safe_write.h"
#include "app/temp_journal.h"
#include "core/json/json_writer.h"
#include "core/mapping/encrypted_table.h"
#include "core/mapping/table_file.h"
#include "core/mapping/table_text.h"
#include "core/text/utf8.h"
#include "platform/posix/fd_io.h"
#include "platform/random.h"

namespace velisk::commands {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

Status<AppError> draw_random(std::span<std::uint8_t> out) {
  if (auto r = platform::fill_random(out); !r)
    return Err{AppError::other("générateur aléatoire indisponible : " + r.error())};
  return ok_unit;
}

}  // namespace

// The call belongs to this command's run (the dispatcher hands every command
// a call object of its own), so overwriting its copy of the password is safe.
ArgResult<SecretBuffer> password_argument(const platform::Call& call) {
  Args args(call);
  const nlohmann::json& value = args.value_or_null("password");
  if (value.is_null()) return SecretBuffer{};
  if (!value.is_string()) return Err{std::move(args.optional_string("password").error())};
  auto& text = const_cast<std::string&>(value.get_ref<const std::string&>());
  SecretBuffer password(text);
  wipe_string(text);
  return password;
}

namespace {

void reply_table_info(Reply& reply, const TableInfo& info) {
  std::string out;
  replies::write_table_info(out, info);
  reply.ok(std::move(out));
}

}  // namespace

void table_info(CommandContext& ctx, const platform::Call&, Reply& reply) {
  TableInfo info;
  auto read = ctx.state->table.read([&](const TableState& t) { info = velisk::table_info(t.table); });
  if (!read) return reply.fail(read.error());
  reply_table_info(reply, info);
}

void table_entries(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto offset = args.u64("offset");
  if (!offset) return reply.reject_text(offset.error().text);
  auto limit = args.u64("limit");
  if (!limit) return reply.reject_text(limit.error().text);

  std::vector<TableEntry> page;
  auto read = ctx.state->table.read([&](const TableState& t) { page = table_entries_page(t.table, *offset, *limit); });
  if (!read) return reply.fail(read.error());
  std::string out;
  json::ArrayWriter list(out);
  for (const auto& e : page) replies::write_table_entry(list.item(), e);
  list.end();
  reply.ok(std::move(out));
}

void table_reset(CommandContext& ctx, const platform::Call&, Reply& reply) {
  // The new table is made before the lock, so that the locked part changes
  // the table whole or not at all; the old one is freed after it.
  Seed seed;
  if (auto drawn = draw_random(seed); !drawn) return reply.fail(drawn.error());
  // So is the reply: a reset done is never answered as failed.
  MappingTable fresh(seed);
  std::string out;
  replies::write_table_info(out, velisk::table_info(fresh));
  {
    auto table = ctx.state->table.lock();
    if (!table) return reply.fail(table.error());
    (*table)->table.swap(fresh);
    (*table)->saved_entries = 0;
    ++(*table)->changes;
  }
  // Taken apart from the table's lock: the cache's lock is never held with another.
  ctx.state->restore_cache.drop();
  reply.ok(std::move(out));
}

Status<AppError> export_table(AppState& state, std::string_view path, SecretBuffer password) {
  // What was checked is what is written: the admitted key, not the page's text.
  auto target = check_write_allowed(state, path);
  if (!target) return Err{target.error()};
  TableFileSalt salt;
  TableFileNonce nonce;
  if (!password.empty()) {
    if (auto drawn = draw_random(salt); !drawn) return drawn;
    if (auto drawn = draw_random(nonce); !drawn) return drawn;
  }
  // A plain file is the text in UTF-8 behind a byte-order mark: the text is
  // built behind the mark, so that neither needs a copy.
  std::string bytes(kUtf8Mark);
  std::uint64_t noted_changes = 0;
  std::size_t noted_entries = 0;
  auto read = state.table.read([&](const TableState& t) {
    append_table_text(bytes, t.table);
    noted_changes = t.changes;
    noted_entries = t.table.entries().size();
  });
  if (!read) {
    // What was built holds real values.
    wipe_string(bytes);
    return Err{std::move(read.error())};
  }
  if (!password.empty()) {
    auto file = encrypt_table_file(std::string_view(bytes).substr(kUtf8Mark.size()), password.bytes(), salt, nonce);
    password.wipe();
    wipe_string(bytes);
    if (!file) return Err{AppError(ErrorCode::corrupted)};
    bytes = std::move(*file);
  }
  if (auto written = write_file_safely(journal_path(), *target, bytes); !written)
    return Err{AppError::from_io(written.error())};
  // The entries written are saved; a table changed meanwhile is counted as
  // not saved, which asks once too often rather than once too few.
  if (auto table = state.table.lock(); table && (*table)->changes == noted_changes)
    (*table)->saved_entries = noted_entries;
  return ok_unit;
}

Result<TableInfo, AppError> import_table(AppState& state, std::string_view path, SecretBuffer password,
                                         std::string* reply) {
  auto bytes = read_admitted_file(state, path, {kMaxTableFileBytes, kTableTooBigText});
  if (!bytes) return Err{bytes.error()};

  // The plaintext of an encrypted file holds every real value: its buffer is
  // wiped once read, on every path out.
  struct Plaintext {
    std::string text;
    bool secret = false;
    ~Plaintext() {
      if (secret) wipe_string(text);
    }
  } content;
  const TableFileForm form = table_file_form(*bytes);
  if (form == TableFileForm::damagedEncrypted) return Err{AppError(ErrorCode::corrupted)};
  if (form == TableFileForm::encrypted) {
    if (password.empty()) return Err{AppError(ErrorCode::needPassword)};
    auto opened = decrypt_table_file(*bytes, password.bytes());
    password.wipe();
    if (!opened)
      return Err{
          AppError(opened.error() == TableFileError::WrongPassword ? ErrorCode::wrongPassword : ErrorCode::corrupted)};
    content.secret = true;
    content.text.swap(*opened);
    wipe_string(*opened);
    if (!text::is_valid_utf8(content.text)) return Err{AppError(ErrorCode::corrupted)};
  } else {
    auto text = plain_table_text(std::move(*bytes));
    if (!text) return Err{AppError(ErrorCode::badTable)};
    content.text = std::move(*text);
  }

  Seed fallback_seed;
  if (auto drawn = draw_random(fallback_seed); !drawn) return Err{drawn.error()};
  auto parsed = parse_table_text(content.text, fallback_seed);
  if (!parsed) return Err{AppError(ErrorCode::badTable)};
  TableInfo info = velisk::table_info(parsed->table, parsed->ignored);
  if (reply != nullptr) replies::write_table_info(*reply, info);
  {
    auto table = state.table.lock();
    if (!table) return Err{table.error()};
    (*table)->table.swap(parsed->table);
    (*table)->saved_entries = (*table)->table.entries().size();
    ++(*table)->changes;
  }
  // `parsed` now holds the old table, released here outside the lock.
  return info;
}

Result<bool, AppError> is_encrypted_table_file(AppState& state, std::string_view path) {
  auto source = check_read_allowed(state, path);
  if (!source) return Err{source.error()};
  // This runs on the main thread: the open must not wait on a FIFO.
  auto file = open_regular_file(*source);
  if (!file) return Err{std::move(file.error())};
  std::array<char, kTableFileMagic.size()> head{};
  const posix::Transfer read = posix::read_full(file->fd.get(), head.data(), head.size());
  if (read.error != 0) return Err{AppError::from_errno(read.error)};
  return read.done == head.size() && has_table_file_magic({head.data(), head.size()});
}

void table_export(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto password = password_argument(call);
  if (!password) return reply.reject_text(password.error().text);
  if (auto done = export_table(*ctx.state, *path, std::move(*password)); !done) return reply.fail(done.error());
  reply.ok("null");
}

void table_import(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto password = password_argument(call);
  if (!password) return reply.reject_text(password.error().text);
  std::string out;
  auto info = import_table(*ctx.state, *path, std::move(*password), &out);
  if (!info) return reply.fail(info.error());
  reply.ok(std::move(out));
}

void file_is_encrypted(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto encrypted = is_encrypted_table_file(*ctx.state, *path);
  if (!encrypted) return reply.fail(encrypted.error());
  reply.ok(*encrypted ? "true" : "false");
}

}  // namespace velisk::commands
