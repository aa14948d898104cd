#pragma once
// Ctrl+W closes the window, as on every Linux desktop: the same way as the
// window manager's close button (a delete-event), so that whatever the window
// asks before it goes is asked here too. Ctrl+Q is File → Quit's own shortcut.
#include <gtk/gtk.h>

namespace velisk::gtk {

void attach_close_key(GtkWindow* window);

}  // namespace velisk::gtk
