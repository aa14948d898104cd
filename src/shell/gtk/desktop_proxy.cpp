#include "shell/gtk/desktop_proxy.h"

#include <gio/gio.h>

namespace velisk::gtk {

platform::ProxyLookup desktop_proxy_lookup() {
  return [](const std::string& url) -> Result<std::vector<std::string>, std::string> {
    // The default resolver is GIO's own, shared and never freed; it may be asked from any thread.
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    GError* error = nullptr;
    gchar** uris = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
    if (uris == nullptr) {
      std::string why = error != nullptr ? error->message : "réponse vide";
      g_clear_error(&error);
      return Err{std::move(why)};
    }
    std::vector<std::string> out;
    for (gchar** uri = uris; *uri != nullptr; ++uri) out.emplace_back(*uri);
    g_strfreev(uris);
    return out;
  };
}

}  // namespace velisk::gtk
