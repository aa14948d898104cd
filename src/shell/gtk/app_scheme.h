#pragma once
#include <webkit2/webkit2.h>

namespace velisk::gtk {

// Serves the embedded page under app://localhost/ on `context`, every file with
// its MIME type and the page's Content-Security-Policy; anything else is refused
// with a short text, under the same policy.
void register_app_scheme(WebKitWebContext* context);

}  // namespace velisk::gtk
