#pragma once
// The files that a drop names. A drag source offers addresses (text/uri-list);
// only a file URL of this machine becomes a path, by the same rule as a dialog's
// answer: a file URL of another host names a file over there, never the local
// file that happens to have the same path.
#include <string>
#include <vector>

namespace velisk::gtk {

// The local paths of `uris` (a list ended by a null pointer, as GTK gives it),
// in order; every other address is left out. A null list gives none.
std::vector<std::string> dropped_paths(const char* const* uris);

}  // namespace velisk::gtk
