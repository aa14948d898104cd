/*
 * Looks for a newer release and installs it, answering with JSON text or an error. Both commands
 * pass through the same check, which refuses a blank configuration before the updater is called
 * and an offer whose download address does not suit the feed. The command bodies take the
 * configuration and the updater as arguments, and the entry points fill these in from the branding
 * and the desktop. While an install runs, each chunk becomes a progress event on the shell.
 */
#include "commands/update_commands.h"

#include "core/json/json_writer.h"
#include "core/split/trim.h"
#include "core/update/url_parts.h"
#include "core/update/version.h"

namespace velisk::commands {
namespace {

// Off the main thread the payload is moved into the posted task, which may run after this call has
// returned. The shell is captured by reference, so it must outlive the task.
void emit_event(platform::Shell& shell, std::string payload) {
  if (shell.on_main_thread()) return shell.emit("update-progress", payload);
  shell.post([&shell, payload = std::move(payload)] { shell.emit("update-progress", payload); });
}

std::string progress_json(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  std::string out;
  json::ObjectWriter o(out);
  json::write_u64(o.key("downloaded"), downloaded);
  if (total)
    json::write_u64(o.key("total"), *total);
  else
    json::write_null(o.key("total"));
  o.end();
  return out;
}

void answer(Reply& reply, const Result<std::string, AppError>& result) {
  if (!result) return reply.fail(result.error());
  reply.ok(*result);
}

}  // namespace

Result<std::optional<platform::OfferedUpdate>, AppError> check_for_update(const platform::UpdateConfig& config,
                                                                          platform::Updater* updater) {
  if (split::is_blank(config.pubkey) || split::is_blank(config.feed_url))
    return Err{AppError(ErrorCode::updaterNotConfigured)};
  if (updater == nullptr) return Err{AppError::update("service de mise à jour absent")};
  auto offer = updater->check(config);
  if (!offer) return Err{AppError::update(std::move(offer.error()))};
  // An empty offer skips this test and is returned as a success that holds nothing.
  if (*offer && !update::download_allowed(config.feed_url, (*offer)->url))
    return Err{AppError::update("adresse de téléchargement non autorisée")};
  return std::move(*offer);
}

Result<std::string, AppError> run_update_check(const platform::UpdateConfig& config, platform::Updater* updater) {
  auto offer = check_for_update(config, updater);
  if (!offer) return Err{std::move(offer.error())};
  if (!*offer) return std::string("null");
  std::string out;
  json::ObjectWriter o(out);
  json::write_string(o.key("version"), (*offer)->version);
  json::write_string(o.key("current"), update::running_version_text());
  if ((*offer)->notes)
    json::write_string(o.key("notes"), *(*offer)->notes);
  else
    json::write_null(o.key("notes"));
  o.end();
  return out;
}

Result<std::string, AppError> run_update_install(const platform::UpdateConfig& config, platform::Updater* updater,
                                                 platform::Shell& shell) {
  // A fresh look at the feed: an earlier check's offer is never reused.
  auto offer = check_for_update(config, updater);
  if (!offer) return Err{std::move(offer.error())};
  if (!*offer) return std::string("null");
  std::uint64_t downloaded = 0;
  // The listener gets the size of one chunk, while the page gets the running sum: chunks of 1000
  // and 500 bytes are reported as 1000, then 1500.
  const platform::ChunkListener on_chunk = [&](std::uint64_t bytes, std::optional<std::uint64_t> total) {
    downloaded += bytes;
    emit_event(shell, progress_json(downloaded, total));
  };
  // The updater hands back an error text and no success value, so coming back from it at all is
  // answered as a failure.
  return Err{AppError::update(updater->install(config, **offer, on_chunk))};
}

void update_check(CommandContext& ctx, const platform::Call&, Reply& reply) {
  answer(reply, run_update_check(branded_update_config(), ctx.desktop.updater()));
}

void update_install(CommandContext& ctx, const platform::Call&, Reply& reply) {
  answer(reply, run_update_install(branded_update_config(), ctx.desktop.updater(), ctx.desktop.shell()));
}

}  // namespace velisk::commands
