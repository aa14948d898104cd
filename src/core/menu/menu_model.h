#pragma once
// The native menu bar as data: submenus, items with their ids, labels in French
// or English, shortcuts and separators. A toolkit renders it whole; the menu
// keeps no state, so a change of language or of the update choice builds a new
// bar.
#include <string>
#include <string_view>
#include <vector>

namespace velisk::menu {

// The toolkit's own editing items: the web view runs them, and the key that
// their label shows stays with the page.
enum class EditAction { none, cut, copy, paste, select_all };

struct MenuItem {
  enum class Kind { item, separator, submenu };
  Kind kind = Kind::item;
  std::string id;           // what a click reports; empty for editing items and submenus
  std::string label;        // "&" marks the mnemonic letter, "&&" is a literal "&"
  std::string accelerator;  // "CmdOrCtrl+O", "F1"; empty for none
  EditAction edit = EditAction::none;
  std::vector<MenuItem> children;  // of a submenu
  bool operator==(const MenuItem&) const = default;
};

struct MenuBar {
  std::vector<MenuItem> submenus;
  bool operator==(const MenuBar&) const = default;
};

inline constexpr std::string_view kCheckOn = "✓ ";
inline constexpr std::string_view kCheckOff = "   ";

// The label of `id` in English when `lang` is exactly "en", else in French;
// "?" for an id that has none.
std::string_view menu_label(std::string_view lang, std::string_view id);

// The whole bar in `lang`, with the automatic update check shown on or off.
MenuBar build_menu(std::string_view lang, bool auto_update);

}  // namespace velisk::menu
