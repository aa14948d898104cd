/*
 * Shows one native file chooser at a time and hands its answer to a callback. show() sets up the
 * dialog, notes what the recent lists name and ties both to a heap-allocated Pending. on_response
 * later turns the chosen files into items, gives their URIs to the watch, then frees the Pending
 * and the dialog. A response other than accept reaches the callback as an empty list.
 */
#include "shell/gtk/file_dialogs.h"

#include <gtk/gtk.h>

#include "shell/gtk/filter_pattern.h"
#include "shell/gtk/recent_list.h"

namespace velisk::gtk {
namespace {

// Lives from show() until on_response deletes it. `open` and `chosen` point into the GtkDialogs,
// which must therefore outlive the dialog.
struct Pending {
  std::function<void(std::vector<platform::DialogItem>)> done;
  bool* open;
  ChosenFilesWatch* chosen;
  ChosenFilesWatch::Listed listed_before;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  std::vector<platform::DialogItem> items;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    std::vector<std::string> uris;
    for (GSList* f = files; f; f = f->next) {
      auto* file = static_cast<GFile*>(f->data);
      // The watch compares URIs, so they are collected for local files too, although the callback
      // gets those as paths.
      if (char* uri = g_file_get_uri(file)) {
        uris.emplace_back(uri);
        g_free(uri);
      }
      if (char* path = g_file_get_path(file)) {
        items.push_back({path, false});
        g_free(path);
      } else {
        // A file with no local path is passed on as its URI, marked by true.
        char* uri = g_file_get_uri(file);
        items.push_back({uri ? uri : "", true});
        g_free(uri);
      }
    }
    g_slist_free_full(files, g_object_unref);
    pending->chosen->after_dialog(pending->listed_before, uris);
  }
  // The callback is moved out and runs last, after open_ is cleared and the dialog let go, so that
  // it can itself show another dialog.
  auto done = std::move(pending->done);
  *pending->open = false;
  delete pending;
  g_object_unref(dialog);
  done(std::move(items));
}

GtkFileChooserAction action_of(platform::DialogKind kind) {
  switch (kind) {
    case platform::DialogKind::saveFile: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case platform::DialogKind::folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    // Covers openFiles too; show() turns on multiple selection for it.
    default: return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
}

}  // namespace

GtkDialogs::GtkDialogs(std::function<GtkWindow*()> owner) : owner_(std::move(owner)), chosen_(recent_list_paths()) {}

bool GtkDialogs::show(platform::DialogRequest request, std::function<void(std::vector<platform::DialogItem>)> done) {
  // A doubled click or accelerator must not stack a second modal dialog, each
  // holding a worker until it is closed.
  if (open_) return false;
  GtkWindow* owner = owner_ ? owner_() : nullptr;
  const auto action = action_of(request.kind);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request.title.c_str(), owner, action, nullptr, nullptr);
  if (!dialog) return false;
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), owner != nullptr);
  gtk_file_chooser_set_select_multiple(chooser, request.kind == platform::DialogKind::openFiles);
  gtk_file_chooser_set_local_only(chooser, FALSE);
  if (request.kind == platform::DialogKind::saveFile) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  }
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // An extension list becomes "*.ext" patterns in any letter case; "*" shows every file.
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, extension_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  open_ = true;
  // The lists are read before the dialog shows: what they name by now is what after_dialog leaves
  // in place.
  auto* pending = new Pending{std::move(done), &open_, &chosen_, chosen_.before_dialog()};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return true;
}

}  // namespace velisk::gtk
