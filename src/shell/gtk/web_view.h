#pragma once
// The web view that shows the page: locked to the page's own documents, no
// reload, history or new windows, no developer tools or console output, and
// the bridge's script and message handler.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/framework.h"
#include "shell/gtk/page_loads.h"
#include "shell/gtk/posted_call.h"

namespace velisk::gtk {

struct WebViewOptions {
  bool controlled_by_automation = false;
  // The loads of the page, kept up to date by the view.
  PageLoads* loads = nullptr;
  // Receives the calls of the page's document on show, and no others.
  std::function<void(PostedCall)> on_call;
};

// A context of its own, whose website data (the page's local storage among
// them) lives in the environment's folder and its caches in the desktop's
// cache folder (desktop_id.h), and which tells the page the environment's
// language; WebKit's default context when there is none. The caller owns a
// reference to what is returned.
WebKitWebContext* create_web_context(const platform::WebViewEnvironment* environment);

// The options must outlive the view.
WebKitWebView* create_web_view(WebKitWebContext* context, const WebViewOptions& options);

}  // namespace velisk::gtk
