/*
 * Serves the page's files out of the assets embedded in the program. register_app_scheme ties the
 * handler to a web context; each request then has its address, its method and its path checked in
 * that order. It ends once, either through refuse or with a response holding the inflated asset
 * and the headers that restrict the page.
 */
#include "platform/gtk/app_scheme.h"

#include <cstring>
#include <string>

#include "platform/gtk/assets.h"
#include "platform/gtk/page_policy.h"

namespace velisk::gtk {
namespace {

// Finishes the request, so the caller must return right after. The error stays this function's own
// and is freed here.
void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_page_uri(uri)) {
    refuse(request, G_IO_ERROR_PERMISSION_DENIED, "adresse hors de la page");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A null method passes as GET.
  if (method && std::strcmp(method, "GET") != 0) {
    refuse(request, G_IO_ERROR_NOT_SUPPORTED, "méthode refusée");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset* asset = find_asset(path ? path : "");
  if (!asset) {
    refuse(request, G_IO_ERROR_NOT_FOUND, "aucun fichier à cette adresse");
    return;
  }
  auto body = inflate_asset(*asset);
  if (!body) {
    refuse(request, G_IO_ERROR_INVALID_DATA, "fichier intégré illisible");
    return;
  }

  const gsize size = body->size();
  // g_malloc(0) gives null, so an empty asset still asks for one byte. The stream then owns the
  // buffer and releases it with g_free.
  void* bytes = g_malloc(size ? size : 1);
  std::memcpy(bytes, body->data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // The headers replace the response's own, Content-Type included: it is set
  // among them, or style sheets would be refused as not being CSS.
  const std::string mime(asset->mime);
  const std::string csp(kContentSecurityPolicy);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());

  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now; these two calls drop the ones
  // made here.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

// Marking the scheme as secure makes WebKit treat the page like one served over HTTPS, for
// features limited to secure contexts.
void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "app", on_app_request, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        "app");
}

}  // namespace velisk::gtk
