#pragma once
// The page's "follow the system" theme follows the desktop's colour scheme.
//
// GTK 3 does not read it: the desktop publishes it through the settings portal
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark,
// 2 prefer light), and the web view's prefers-color-scheme follows GTK's
// gtk-application-prefer-dark-theme. So the portal's answer, and every later
// change it signals, is written into that GTK setting; with no preference, or
// no portal, or no session bus, GTK's own setting as it was at start stands.
namespace velisk::gtk {

// Once GTK is initialised, on the main thread. Never waits for the bus: the
// answer is applied when it comes.
void follow_desktop_color_scheme();

}  // namespace velisk::gtk
