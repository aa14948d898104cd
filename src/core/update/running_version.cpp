// Built with the project's version as VELISK_VERSION ("major.minor.patch").
#include "core/update/version.h"

#ifndef VELISK_VERSION
#error "VELISK_VERSION comes from the build"
#endif

namespace velisk::update {

std::string_view running_version_text() { return VELISK_VERSION; }

Version running_version() {
  // CMake writes the project's own triple, which always reads.
  static const Version v = parse_version(VELISK_VERSION).value_or(Version{});
  return v;
}

}  // namespace velisk::update
