/*
 * Serves the page's profile commands. Each one that takes arguments reads them through Args and
 * answers a bad one with reject_text; an operation that fails is answered with fail, and success
 * with a single ok. Listing, saving, deleting and importing work on the store under
 * folders::app_data_dir(). Export and import also take a path from the page, which has to be
 * admitted before a file is written or read. Export leaves the store alone, while import ends in
 * the same save_profile call as a plain save.
 */
#include "commands/profile_commands.h"

#include "app/admitted_read.h"
#include "app/args.h"
#include "app/folders.h"
#include "app/path_admission.h"
#include "app/profile_store.h"
#include "app/safe_write.h"
#include "app/temp_journal.h"
#include "core/config/settings_read.h"
#include "core/config/settings_write.h"

namespace velisk::commands {
namespace {

// A `profile` argument that does not convert is an argument failure (the
// framework's text), never badProfile.
ArgResult<config::Profile> profile_arg(const Args& args) {
  return args.convert<config::Profile>("profile",
                                       [](const nlohmann::json& v) { return config::profile_from_value(v); });
}

std::string read_error_text(const config::ReadError& e) {
  if (e.line == 0) return e.message;
  return e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
}

}  // namespace

void profiles_list(CommandContext&, const platform::Call&, Reply& reply) {
  auto profiles = list_profiles(folders::app_data_dir());
  if (!profiles) return reply.fail(profiles.error());
  std::string out = "[";
  for (std::size_t i = 0; i < profiles->size(); ++i) {
    // The comma goes before each element but the first, so an empty store still gives a valid
    // "[]".
    if (i) out += ',';
    config::profile_to_json((*profiles)[i], out);
  }
  out += ']';
  reply.ok(std::move(out));
}

void profile_save(CommandContext&, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto profile = profile_arg(args);
  if (!profile) return reply.reject_text(profile.error().text);
  if (auto saved = save_profile(folders::app_data_dir(), *profile); !saved) return reply.fail(saved.error());
  reply.ok("null");
}

void profile_delete(CommandContext&, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto name = args.string("name");
  if (!name) return reply.reject_text(name.error().text);
  if (auto deleted = delete_profile(folders::app_data_dir(), *name); !deleted) return reply.fail(deleted.error());
  reply.ok("null");
}

void profile_export(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto profile = profile_arg(args);
  if (!profile) return reply.reject_text(profile.error().text);

  // What was checked is what is written: the admitted key, not the page's text.
  auto target = check_write_allowed(*ctx.state, *path);
  if (!target) return reply.fail(target.error());
  // The whole text is composed before the file is touched.
  const std::string text = config::profile_to_pretty_json(*profile);
  if (auto written = write_file_safely(journal_path(), *target, text); !written)
    return reply.fail(AppError::from_io(written.error()));
  reply.ok("null");
}

void profile_import(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);

  // Any encoding the documents accept; the detected one is not kept.
  auto read = read_admitted_text(*ctx.state, *path, {kMaxProfileFileBytes, kProfileTooBigText});
  if (!read) return reply.fail(read.error());
  // Parsed before anything is saved: a file that holds no valid profile leaves the store as it
  // was.
  auto profile = config::profile_from_json(read->decoded.text);
  if (!profile) return reply.fail(AppError::bad_profile(read_error_text(profile.error())));
  if (auto saved = save_profile(folders::app_data_dir(), *profile); !saved) return reply.fail(saved.error());
  // The page sent only a path, so the reply carries the profile that was read from it.
  std::string out;
  config::profile_to_json(*profile, out);
  reply.ok(std::move(out));
}

}  // namespace velisk::commands
