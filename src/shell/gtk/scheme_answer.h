#pragma once
// What the app:// scheme answers a request with. Every answer is a response
// that carries the page's Content-Security-Policy, a refusal included: WebKit
// shows an error page of its own only when a request fails, and that page
// would run without the policy.
#include <string>
#include <string_view>

namespace velisk::gtk {

struct SchemeAnswer {
  int status = 200;
  std::string_view mime;
  std::string body;
};

// The answer to a request of `method` for `uri`, whose path is `path`.
SchemeAnswer answer_app_request(std::string_view uri, std::string_view method, std::string_view path);

}  // namespace velisk::gtk
