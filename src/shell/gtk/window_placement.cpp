#include "shell/gtk/window_placement.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "shell/gtk/window_fit.h"

namespace velisk::gtk {
namespace {

// Where a new window opens: the window manager puts it on the monitor the
// user is at, the one under the pointer; the primary one when that is unknown.
GdkMonitor* opening_monitor(GdkDisplay* display) {
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y)) return monitor;
    }
  }
  if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display)) return monitor;
  return gdk_display_get_monitor(display, 0);
}

// The title bar and borders around the content, which are not known before
// the window is shown: room for a usual title bar wherever someone draws one.
// A bare X server (no window manager, or one that draws no frames) adds none.
WindowSize frame_allowance(GdkDisplay* display) {
  constexpr WindowSize kUsualFrame{16, 48};
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) {
    GdkScreen* screen = gdk_display_get_default_screen(display);
    if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))) return {};
  }
#else
  (void)display;
#endif
  return kUsualFrame;
}

}  // namespace

void size_for_screen(GtkWindow* window, const platform::WindowConfig& config) {
  const WindowSize wanted{config.width, config.height};
  const WindowSize minimum{config.min_width, config.min_height};
  WindowSize area;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkMonitor* monitor = display ? opening_monitor(display) : nullptr) {
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    area = {work.width, work.height};
  }
  const WindowFit fit = fit_window(wanted, minimum, area, display ? frame_allowance(display) : WindowSize{});
  gtk_window_set_default_size(window, fit.size.width, fit.size.height);
  GdkGeometry hints{};
  hints.min_width = fit.minimum.width;
  hints.min_height = fit.minimum.height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

}  // namespace velisk::gtk
