#pragma once
// The native open, save and folder dialogs (GtkFileChooserNative: the desktop
// portal where there is one, GTK's own dialog otherwise). The files chosen in
// them stay out of the desktop's recent files, whichever runs the dialog.
#include <functional>

#include "platform/services.h"
#include "shell/gtk/chosen_files_watch.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): GTK's own struct name, declared to keep GTK out of this header.
typedef struct _GtkWindow GtkWindow;

namespace velisk::gtk {

class GtkDialogs final : public platform::Dialogs {
 public:
  // `owner` gives the main window when it exists (null otherwise).
  explicit GtkDialogs(std::function<GtkWindow*()> owner);
  bool show(platform::DialogRequest request, std::function<void(std::vector<platform::DialogItem>)> done) override;
  // As the program ends, after its main loop: the last dialog's files, which
  // the portal may still be recording, are taken out of the list too.
  void settle_recent_files() { chosen_.settle(); }

 private:
  std::function<GtkWindow*()> owner_;
  ChosenFilesWatch chosen_;
  bool open_ = false;  // main thread only: one dialog at a time
};

}  // namespace velisk::gtk
