#include "shell/gtk/recent_files.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cerrno>

namespace velisk::gtk {
namespace {

// In place of the handler that writes the list: the manager's memory has
// changed, and that is all.
void leave_list_unwritten(GtkRecentManager*) {}

// The manager reads its list as soon as it is made (the file chooser makes
// it), with a plain blocking open: a FIFO there would hold the window for
// good, a device could be read without end. Whatever stands at the list's
// path that is not a regular file of its own (a link included) is not
// opened: the manager is given an empty list instead, and the path is left
// as it is.
void (*gtk_set_property)(GObject*, guint, const GValue*, GParamSpec*) = nullptr;
guint filename_property = 0;

// A regular file, or nothing at all (the manager then starts an empty list).
bool safe_to_open(const char* path) {
  struct stat st = {};
  if (::lstat(path, &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

void set_property_safely(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id == filename_property) {
    const char* given = g_value_get_string(value);
    char* path = given ? g_strdup(given) : g_build_filename(g_get_user_data_dir(), "recently-used.xbel", nullptr);
    const bool safe = safe_to_open(path);
    g_free(path);
    if (!safe) {
      GValue empty = G_VALUE_INIT;
      g_value_init(&empty, G_TYPE_STRING);
      g_value_set_static_string(&empty, "/dev/null");
      gtk_set_property(object, id, &empty, spec);
      g_value_unset(&empty);
      return;
    }
  }
  gtk_set_property(object, id, value, spec);
}

}  // namespace

void keep_recent_files_unwritten() {
  // The class stays referenced for the rest of the run, so the change holds
  // for every manager, the one the file chooser uses included.
  auto* manager_class = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
  manager_class->changed = leave_list_unwritten;
  auto* object_class = G_OBJECT_CLASS(manager_class);
  if (GParamSpec* filename = g_object_class_find_property(object_class, "filename"); filename != nullptr) {
    filename_property = filename->param_id;
    gtk_set_property = object_class->set_property;
    object_class->set_property = set_property_safely;
  }
}

}  // namespace velisk::gtk
