/*
 * Answers the page's requests that concern the desktop, and passes menu clicks the other way, from
 * the menu to the page. The desktop services come as pointers that may be null, and each is tested
 * before use, so a missing one becomes an error reply. A service reports failure by returning a
 * text; an empty return means success.
 */
#include "commands/desktop_commands.h"

#include <string>

#include "app/args.h"
#include "app/branding.h"
#include "core/json/json_writer.h"
#include "core/menu/menu_model.h"
#include "core/split/trim.h"
#include "core/update/version.h"

namespace velisk::commands {

Status<AppError> open_legal_page(std::string_view legal_url, platform::UrlOpener* opener) {
  // Tested before the opener, so a blank address gives notFound even when there is no opener.
  if (split::is_blank(legal_url)) return Err{AppError(ErrorCode::notFound)};
  if (!opener) return Err{AppError::other("aucun service pour ouvrir une adresse")};
  if (auto failure = opener->open(std::string(legal_url))) return Err{AppError::other(std::move(*failure))};
  return ok_unit;
}

void open_legal_url(CommandContext& ctx, const platform::Call&, Reply& reply) {
  if (auto opened = open_legal_page(load_branding().legal_url, ctx.desktop.url_opener()); !opened)
    return reply.fail(opened.error());
  reply.ok("null");
}

void app_info(CommandContext&, const platform::Call&, Reply& reply) {
  const Branding& branding = load_branding();
  std::string out;
  json::ObjectWriter o(out);
  json::write_string(o.key("name"), branding.name);
  json::write_string(o.key("version"), update::running_version_text());
  json::write_string(o.key("copyright"), branding.copyright);
  json::write_string(o.key("crashReports"), "off");
  o.end();
  reply.ok(out);
}

void set_menu_language(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto lang = args.string("lang");
  if (!lang) return reply.reject_text(lang.error().text);
  auto auto_update = args.boolean("autoUpdate");
  if (!auto_update) return reply.reject_text(auto_update.error().text);
  // Looked up after both arguments are read: a bad argument is rejected even where there is no
  // menu bar.
  platform::Menu* menu = ctx.desktop.menu();
  if (!menu) return reply.fail(AppError::other("aucune barre de menus"));
  if (auto failure = menu->set_menu(menu::build_menu(*lang, *auto_update)))
    return reply.fail(AppError::other(std::move(*failure)));
  reply.ok("null");
}

void handle_menu_event(std::string_view id, platform::Shell& page, const std::function<void(int)>& exit) {
  if (id == "quit") {
    exit(0);
    return;
  }
  std::string payload;
  // The payload is JSON, so the id travels as a quoted string: about becomes "about", quotes
  // included.
  json::write_string(payload, id);
  page.emit("menu", payload);
}

}  // namespace velisk::commands
