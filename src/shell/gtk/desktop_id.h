#pragma once
// The program's name on the desktop: its .desktop file, its AppStream id, its
// icon, its window's class and application id, its name on the session bus and
// its cache folder. The configuration and data folders keep the name they had
// before the program was installed as a desktop program (app/app_config.h), so
// that the tables and profiles already saved stay where they are.
namespace velisk::gtk {

// Given by the build, which also writes it into the installed files.
inline constexpr const char* kDesktopId = VELISK_DESKTOP_ID;

}  // namespace velisk::gtk
