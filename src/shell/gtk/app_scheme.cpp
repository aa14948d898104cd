/*
 * Answers WebKit's requests for app: addresses from memory. Once register_app_scheme has installed
 * the handler on a context, each request's address, method and path go to answer_app_request, and
 * the body, status and MIME type that come back are wrapped in a WebKit response. The same set of
 * headers goes out whatever the status.
 */
#include "shell/gtk/app_scheme.h"

#include <cstring>
#include <string>

#include "shell/gtk/page_policy.h"
#include "shell/gtk/scheme_answer.h"

namespace velisk::gtk {
namespace {

void on_app_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const SchemeAnswer answer = answer_app_request(uri ? uri : "", method ? method : "GET", path ? path : "");

  const gsize size = answer.body.size();
  // The stream may be read after this function returns and `answer` is gone, so it owns a copy
  // that g_free releases. g_malloc(0) gives null, hence one byte for an empty body.
  void* bytes = g_malloc(size ? size : 1);
  std::memcpy(bytes, answer.body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  // The headers replace the response's own, Content-Type included: it is set
  // among them, or style sheets would be refused as not being CSS.
  const std::string mime(answer.mime);
  const std::string csp(kContentSecurityPolicy);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());

  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now; these calls drop only ours.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "app", on_app_request, nullptr, nullptr);
  // Without this, WebKit would not count the page's origin as secure, as it does an HTTPS one.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
}

}  // namespace velisk::gtk
