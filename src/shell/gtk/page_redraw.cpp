#include "shell/gtk/page_redraw.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace velisk::gtk {
namespace {

#ifdef GDK_WINDOWING_X11
struct Exposed {
  GtkWindow* window;
  WebKitWebView* view;
};

// Sees every event before GDK reads it; takes none.
GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(native);
  // The last of a run of exposures: the whole of what was uncovered is known.
  if (event->type != Expose || event->xexpose.count != 0) return GDK_FILTER_CONTINUE;
  const auto* exposed = static_cast<const Exposed*>(data);
  GdkWindow* main = gtk_widget_get_window(GTK_WIDGET(exposed->window));
  if (!main) return GDK_FILTER_CONTINUE;
  GdkWindow* target = gdk_x11_window_lookup_for_display(gdk_window_get_display(main), event->xexpose.window);
  if (target && gdk_window_get_toplevel(target) == main) gtk_widget_queue_draw(GTK_WIDGET(exposed->view));
  return GDK_FILTER_CONTINUE;
}

void on_view_destroyed(GtkWidget*, gpointer data) {
  gdk_window_remove_filter(nullptr, on_event, data);
  delete static_cast<Exposed*>(data);
}
#endif

}  // namespace

void redraw_page_when_exposed(GtkWindow* window, WebKitWebView* view) {
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return;  // Wayland composites always
  auto* exposed = new Exposed{window, view};
  gdk_window_add_filter(nullptr, on_event, exposed);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), exposed);
#else
  (void)window;
  (void)view;
#endif
}

}  // namespace velisk::gtk
