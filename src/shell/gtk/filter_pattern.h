#pragma once
// The glob pattern of one extension of a file-dialog filter.
#include <string>
#include <string_view>

namespace velisk::gtk {

// "*.ext" matching the extension in any letter case ("csv" gives
// "*.[cC][sS][vV]"): GTK's filter patterns are case-sensitive, and "*.csv" alone
// would hide "DATA.CSV". "*" stays "*" (every file). Glob characters of the
// extension match only themselves.
std::string extension_pattern(std::string_view extension);

}  // namespace velisk::gtk
