#pragma once
// The program's icon on its windows (_NET_WM_ICON), drawn from the icon the
// package installs (assets/icon.svg) and compiled in: the window shows it
// whether the program runs installed or from its build folder.
#include <string_view>

namespace velisk::gtk {

// The icon as a PNG of 128 × 128 pixels (generated).
std::string_view window_icon_png();

// Once GTK is initialised, before the first window: every window and dialog
// of the program then carries the icon.
void set_default_window_icon();

}  // namespace velisk::gtk
