/*
 * Looks a navigation's path up among the embedded files and accepts it only for an HTML one.
 */
#include "shell/gtk/page_policy.h"

#include "shell/gtk/assets.h"

namespace velisk::gtk {

bool is_page_document(std::string_view uri) {
  if (!is_page_uri(uri)) return false;
  std::string_view path = uri.substr(kPageOrigin.size() - 1);  // from the "/" on
  path = path.substr(0, path.find('#'));
  if (path.find('?') != std::string_view::npos) return false;
  const EmbeddedAsset* asset = find_asset(path);
  return asset && asset->mime == "text/html";
}

}  // namespace velisk::gtk
