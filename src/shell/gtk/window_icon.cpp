#include "shell/gtk/window_icon.h"

#include <gtk/gtk.h>

namespace velisk::gtk {

void set_default_window_icon() {
  const std::string_view png = window_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* full = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!full) {
    // A window without its icon is no reason not to start.
    g_object_unref(loader);
    return;
  }
  // The sizes window lists and task bars ask for, so that none scales the
  // largest down itself.
  GList* icons = nullptr;
  for (int size : {16, 24, 32, 48, 64})
    icons = g_list_append(icons, gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_HYPER));
  icons = g_list_append(icons, g_object_ref(full));
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
  g_object_unref(loader);
}

}  // namespace velisk::gtk
