#pragma once
// The main window's first size and minimum, fitted to the work area of the
// monitor it opens on (window_fit.h), before the window is shown.
#include <gtk/gtk.h>

#include "platform/framework.h"

namespace velisk::gtk {

void size_for_screen(GtkWindow* window, const platform::WindowConfig& config);

}  // namespace velisk::gtk
