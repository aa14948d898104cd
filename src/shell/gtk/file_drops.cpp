#include "shell/gtk/file_drops.h"

#include "shell/gtk/dropped_paths.h"

namespace velisk::gtk {
namespace {

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
  return false;
}

// The local paths of a text/uri-list; other addresses are left out.
std::vector<std::string> local_paths(GtkSelectionData* data) {
  if (gtk_selection_data_get_target(data) != uri_list_atom()) return {};
  gchar** uris = gtk_selection_data_get_uris(data);
  auto paths = dropped_paths(uris);
  g_strfreev(uris);
  return paths;
}

}  // namespace

void FileDrops::watch(GtkWidget* view) {
  // Connected before WebKit's class handlers run, so a file drop is ours alone.
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop_signal), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), this);
}

gboolean FileDrops::on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (drops->entered_ && offers_uri_list(context) && drops->on_drag) drops->on_drag("drag-over", {});
  return FALSE;  // WebKit goes on handling the motion
}

void FileDrops::on_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (!drops->entered_) return;
  drops->entered_ = false;
  if (drops->on_drag) drops->on_drag("drag-leave", {});
}

gboolean FileDrops::on_drop_signal(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer self) {
  if (!offers_uri_list(context)) return FALSE;  // a drag inside the page: WebKit's
  auto* drops = static_cast<FileDrops*>(self);
  drops->dropping_ = true;
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;  // keeps WebKit's own drop handler from running
}

void FileDrops::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                        guint time, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (!drops->dropping_) {
    // WebKit asks for the data while the pointer moves: the paths become known.
    if (!drops->entered_ && gtk_selection_data_get_target(data) == uri_list_atom()) {
      drops->entered_ = true;
      if (drops->on_drag) drops->on_drag("drag-enter", local_paths(data));
    }
    return;
  }
  drops->dropping_ = false;
  drops->entered_ = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const auto paths = local_paths(data);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty() && drops->on_drop) drops->on_drop(paths);
}

}  // namespace velisk::gtk
