#pragma once
// Starts a downloaded installer from the very bytes that were verified: they
// are written into a new private folder (mkdtemp, mode 0700, under $TMPDIR or
// /tmp) as an executable file, which is started with posix_spawn, no shell.
#include <string>
#include <string_view>

#include "core/result.h"

namespace velisk::posix {

// The file's name inside the private folder: never taken from the manifest.
inline constexpr const char* kInstallerName = "velisk-installer";

// Err is why the installer could not be started; the folder and the file are
// then removed. On success both stay for the installer that runs from them.
Status<std::string> start_installer(std::string_view bytes);

}  // namespace velisk::posix
