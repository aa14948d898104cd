#include "shell/gtk/gtk_framework.h"
#include "startup/startup.h"

#ifdef VELISK_TEST_SHELL
#include <string_view>

// The test build of the shell: the same program, which WebKitWebDriver may drive
// when started with --automation.
int main(int argc, char** argv) {
  velisk::gtk::GtkFramework framework;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") framework.allow_automation();
  return velisk::run(framework);
}
#else
// The product reads no arguments.
int main() {
  velisk::gtk::GtkFramework framework;
  return velisk::run(framework);
}
#endif
