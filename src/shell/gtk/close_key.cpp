/*
 * Binds Ctrl+W to gtk_window_close through an accelerator group added to the window; the handler
 * returns TRUE so that GTK takes the key as handled and looks no further.
 */
#include "shell/gtk/close_key.h"

namespace velisk::gtk {
namespace {

gboolean on_close_key(GtkAccelGroup*, GObject* window, guint, GdkModifierType, gpointer) {
  gtk_window_close(GTK_WINDOW(window));
  return TRUE;
}

}  // namespace

void attach_close_key(GtkWindow* window) {
  GtkAccelGroup* accels = gtk_accel_group_new();
  gtk_accel_group_connect(accels, GDK_KEY_w, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new(G_CALLBACK(on_close_key), nullptr, nullptr));
  gtk_window_add_accel_group(window, accels);
  g_object_unref(accels);  // the window holds it
}

}  // namespace velisk::gtk
