#include "shell/gtk/recent_files.h"

#include <gtk/gtk.h>

namespace velisk::gtk {
namespace {

// In place of the handler that writes the list: the manager's memory has
// changed, and that is all.
void leave_list_unwritten(GtkRecentManager*) {}

}  // namespace

void keep_recent_files_unwritten() {
  // The class stays referenced for the rest of the run, so the change holds
  // for every manager, the one the file chooser uses included.
  auto* manager_class = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
  manager_class->changed = leave_list_unwritten;
}

}  // namespace velisk::gtk
