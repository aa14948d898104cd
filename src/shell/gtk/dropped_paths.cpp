/*
 * Runs each address through file_url_to_path and skips the empty results, so the output may be
 * shorter than the input.
 */
#include "shell/gtk/dropped_paths.h"

#include "app/path_admission.h"

namespace velisk::gtk {

std::vector<std::string> dropped_paths(const char* const* uris) {
  std::vector<std::string> paths;
  if (!uris) return paths;
  for (const char* const* uri = uris; *uri; ++uri)
    if (auto path = file_url_to_path(*uri)) paths.push_back(std::move(*path));
  return paths;
}

}  // namespace velisk::gtk
