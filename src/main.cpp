#include "platform/posix/no_core_dumps.h"
#include "shell/gtk/gtk_framework.h"
#include "startup/startup.h"

#ifdef VELISK_TEST_SHELL
#include <string_view>

// The test build of the shell: the same program, which WebKitWebDriver may drive
// when started with --automation.
int main(int argc, char** argv) {
  // Before anything holds a value worth keeping from a core file.
  velisk::platform::disable_core_dumps();
  velisk::gtk::GtkFramework framework;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") framework.allow_automation();
  return velisk::run(framework);
}
#else
// The product reads no arguments.
int main() {
  // Before anything holds a value worth keeping from a core file.
  velisk::platform::disable_core_dumps();
  velisk::gtk::GtkFramework framework;
  return velisk::run(framework);
}
#endif
