#pragma once
// Commands that show, reset, save and reopen the shared mapping table.
#include <cstdint>
#include <string_view>

#include "app/app_error.h"
#include "app/args.h"
#include "app/command.h"
#include "core/mapping/mapping_table.h"
#include "core/mapping/secret_buffer.h"
#include "core/result.h"

namespace velisk::commands {

// The largest table file imported (4 GiB). A saved row is its three quoted
// cells, two separators and CR LF: 10 bytes with the identifier (15 for
// "CLIENT_10000000"), the kind (13 for "rand:alphanum") and the original
// value. Ten million entries fit with originals of about 390 bytes on average,
// in the plain file (3 more bytes of mark) as in the encrypted one (64 more
// bytes); holding such a table takes a few times its size in memory, more
// than a desktop has for a bigger one. A bigger file is refused before it is
// read instead of filling the memory.
inline constexpr std::uint64_t kMaxTableFileBytes = std::uint64_t{4} << 30;
inline constexpr const char* kTableTooBigText =
    "fichier trop volumineux pour être une table de correspondance (plus de 4 Gio)";

void table_info(CommandContext& ctx, const platform::Call& call, Reply& reply);
void table_entries(CommandContext& ctx, const platform::Call& call, Reply& reply);
void table_reset(CommandContext& ctx, const platform::Call& call, Reply& reply);
void table_export(CommandContext& ctx, const platform::Call& call, Reply& reply);
void table_import(CommandContext& ctx, const platform::Call& call, Reply& reply);
void file_is_encrypted(CommandContext& ctx, const platform::Call& call, Reply& reply);

// The work of the commands once their arguments are read. An empty password
// means none; it is wiped as soon as it has served. The table lock is held
// only to build the text (export) or to swap the tables (import); a failure
// leaves the table and its change counter as they were.
Status<AppError> export_table(AppState& state, std::string_view path, SecretBuffer password);
// With `reply`, the page's answer is written there before the table is
// replaced: an import done is never answered as failed.
Result<TableInfo, AppError> import_table(AppState& state, std::string_view path, SecretBuffer password,
                                         std::string* reply = nullptr);
// The "password" argument (a string, null or absent) in a buffer of its own;
// the parsed call's copy of it is overwritten with zeros.
ArgResult<SecretBuffer> password_argument(const platform::Call& call);

// Whether the file begins with the magic of an encrypted table; takes no lock.
Result<bool, AppError> is_encrypted_table_file(AppState& state, std::string_view path);

}  // namespace velisk::commands
