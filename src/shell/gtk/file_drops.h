#pragma once
// Files dragged onto the web view. The paths come from GTK's drag data, never
// from the page; WebKit's own drop handling is kept out of file drops so that a
// dropped file can never make the view navigate to it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

namespace velisk::gtk {

class FileDrops {
 public:
  // "drag-enter" (with the dragged paths, once known), "drag-over", "drag-leave".
  std::function<void(std::string_view event, const std::vector<std::string>& paths)> on_drag;
  // The dropped paths, one call per drop.
  std::function<void(const std::vector<std::string>& paths)> on_drop;

  // Connects to `view`'s drag signals; this object must outlive the view.
  void watch(GtkWidget* view);

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self);
  static void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);
  static gboolean on_drop_signal(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self);
  static void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer self);

  bool entered_ = false;   // "drag-enter" sent for the drag in progress
  bool dropping_ = false;  // the data asked for by our own drop handler is due
};

}  // namespace velisk::gtk
