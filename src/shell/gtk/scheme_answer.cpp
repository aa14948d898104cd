#include "shell/gtk/scheme_answer.h"

#include "shell/gtk/assets.h"
#include "shell/gtk/page_policy.h"

namespace velisk::gtk {
namespace {

constexpr std::string_view kRefusalMime = "text/plain; charset=utf-8";

SchemeAnswer refusal(int status, std::string_view text) { return {status, kRefusalMime, std::string(text)}; }

}  // namespace

SchemeAnswer answer_app_request(std::string_view uri, std::string_view method, std::string_view path) {
  if (!is_page_uri(uri)) return refusal(403, "adresse hors de la page");
  // A POST for a missing file therefore gets 405, not 404.
  if (method != "GET") return refusal(405, "méthode refusée");
  const EmbeddedAsset* asset = find_asset(path);
  if (!asset) return refusal(404, "aucun fichier à cette adresse");
  auto body = inflate_asset(*asset);
  if (!body) return refusal(500, "fichier intégré illisible");
  return {200, asset->mime, std::move(*body)};
}

}  // namespace velisk::gtk
