#pragma once
// A menu label's and shortcut's text in the notation of toolkits that mark a
// mnemonic with "_" and write shortcuts as "<Primary>o" (GTK's).
#include <string>
#include <string_view>

namespace velisk::menu {

// "&" before the mnemonic letter becomes "_", "&&" a literal "&", and a
// literal "_" is doubled so that it shows as it is.
std::string underscore_mnemonic(std::string_view label);

// "CmdOrCtrl+O" → "<Primary>o", "F1" → "F1"; the key is lower-cased when it is
// one letter (the toolkit would otherwise ask for Shift). Empty stays empty.
std::string primary_accelerator(std::string_view accelerator);

}  // namespace velisk::menu
