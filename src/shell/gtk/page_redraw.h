#pragma once
// The page drawn again wherever X lost what the window showed. Without a
// compositing manager (a plain X session, many tiling window managers) X keeps
// nothing of a window that a menu, a dialog or a tooltip covers, and asks the
// window to draw the uncovered part again; GTK does so for its own widgets,
// but the web view's picture stays out (seen with WebKitGTK's DMA-BUF
// renderer), leaving a hole of the window's background until the page changes.
// Each such request now draws the view again. With a compositor X asks for
// nothing, and nothing changes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velisk::gtk {

// For as long as `view` lives, inside `window`.
void redraw_page_when_exposed(GtkWindow* window, WebKitWebView* view);

}  // namespace velisk::gtk
