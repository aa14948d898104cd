/*
 * Two independent string conversions, one for a menu label and one for its shortcut, each building
 * a new string and keeping no state.
 */
#include "core/menu/menu_text.h"

namespace velisk::menu {

std::string underscore_mnemonic(std::string_view label) {
  std::string out;
  out.reserve(label.size() + 2);
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      // Skipping the second "&" keeps it from being read as a mnemonic mark: "A&&B" gives "A&B".
      out += '&';
      ++i;
    } else if (c == '&' && i + 1 < label.size()) {
      out += '_';
    } else {
      // An "&" that ends the label has no letter to mark and is copied as it is.
      out += c;
    }
  }
  return out;
}

std::string primary_accelerator(std::string_view accelerator) {
  std::string out;
  constexpr std::string_view kPrimary = "CmdOrCtrl+";
  if (accelerator.starts_with(kPrimary)) {
    out = "<Primary>";
    accelerator.remove_prefix(kPrimary.size());
  }
  if (accelerator.size() == 1 && accelerator[0] >= 'A' && accelerator[0] <= 'Z')
    out += static_cast<char>(accelerator[0] - 'A' + 'a');
  else
    out += accelerator;
  return out;
}

}  // namespace velisk::menu
