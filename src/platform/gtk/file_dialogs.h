#pragma once
// The native open, save and folder dialogs (GtkFileChooserNative: the desktop
// portal where there is one, GTK's own dialog otherwise).
#include <functional>

#include "platform/services.h"

typedef struct _GtkWindow GtkWindow;

namespace velisk::gtk {

class GtkDialogs final : public platform::Dialogs {
 public:
  // `owner` gives the main window when it exists (null otherwise).
  explicit GtkDialogs(std::function<GtkWindow*()> owner) : owner_(std::move(owner)) {}
  bool show(platform::DialogRequest request,
            std::function<void(std::vector<platform::DialogItem>)> done) override;

 private:
  std::function<GtkWindow*()> owner_;
  bool open_ = false;  // main thread only: one dialog at a time
};

}  // namespace velisk::gtk
