#pragma once
// The folder that holds a path's last component, worked out from the text alone.
#include <string>
#include <string_view>

namespace velisk::posix {

// The folder whose entry the path names: what must exist to create it and be
// synced after renaming onto it. Trailing and repeated slashes are dropped, so
// "a/b", "a/b/" and "a//b" all give "a"; "/x" and "/" give "/"; a bare name
// "x" (and "") gives ".". Nothing is resolved: "a/.." gives "a".
std::string parent_folder(std::string_view path);

}  // namespace velisk::posix
