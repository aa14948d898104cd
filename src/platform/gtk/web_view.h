#pragma once
// The web view that shows the page: locked to app://, no new windows, no
// developer tools or console output, and the bridge's script and message handler.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velisk::gtk {

// A call as the page posted it, before it is checked.
struct PostedCall {
  std::uint64_t id = 0;
  std::optional<std::string> cmd;        // none when the page sent no text
  std::optional<std::string> args_json;  // none when the page sent no arguments
  bool args_not_text = false;            // arguments sent, but not as JSON text
};

struct WebViewOptions {
  bool controlled_by_automation = false;
  // Receives the page's calls; only pages under app://localhost/ are heard.
  std::function<void(PostedCall)> on_call;
};

// The options must outlive the view.
WebKitWebView* create_web_view(WebKitWebContext* context, const WebViewOptions& options);

}  // namespace velisk::gtk
