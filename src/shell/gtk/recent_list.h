#pragma once
// The desktop's list of recently used files as a file: the XBEL bookmark file
// GTK reads and writes (recently-used.xbel), parsed and written back with the
// same GLib reader GTK uses, so that every other entry comes back as it was.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace velisk::gtk {

// The lists a chosen file may land in: the one of the data folder `data_dir`
// and, when the program runs in a sandbox whose dialogs run outside it, the
// host's default one under `host_home` (empty outside a sandbox).
std::vector<std::string> recent_list_paths(const std::string& data_dir, const std::string& host_home);
// The same, from this process's folders and sandbox.
std::vector<std::string> recent_list_paths();

// One spelling of a URI, so that the list's and a dialog's compare equal.
std::string canonical_uri(const std::string& uri);

// The files the list at `path` names, canonical; none when it is missing or
// cannot be read.
std::set<std::string> listed_uris(const std::string& path);

// Takes the entries for `uris` (canonical) out of the list at `path` and
// writes it back in one step, but only when one of them was there: gives how
// many were taken out. A list that cannot be read is left as it is.
std::size_t remove_listed(const std::string& path, const std::set<std::string>& uris);

}  // namespace velisk::gtk
