#pragma once
// The page's zoom with the usual keys: Ctrl++ (or Ctrl+=) larger, Ctrl+-
// smaller, Ctrl+0 back to 100 %, the keypad's too. WebKitGTK binds none of
// them. The level is kept with the page's own preferences, in its local
// storage under the page's prefix, and applied again as each load of the page
// is committed, so that it holds across restarts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/zoom_levels.h"

namespace velisk::gtk {

// Listens for the keys on the window, before the page sees them, and keeps
// the level in the view's page. The view must belong to the window.
void attach_page_zoom(GtkWindow* window, WebKitWebView* view);

}  // namespace velisk::gtk
