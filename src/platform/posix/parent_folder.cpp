/*
 * Cuts a view of the path at its last slash, trimming trailing slashes before and after the cut.
 */
#include "platform/posix/parent_folder.h"

namespace velisk::posix {

std::string parent_folder(std::string_view path) {
  auto drop_slashes = [&path] {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  };
  drop_slashes();
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Keeps the slash itself, so "/x" leaves "/" and not an empty text.
  path = path.substr(0, slash + 1);
  drop_slashes();
  return std::string(path);
}

}  // namespace velisk::posix
