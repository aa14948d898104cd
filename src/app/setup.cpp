/*
 * Creates the application's window from the first configuration labelled "main", and gives back an
 * error text instead when no configuration has that label.
 */
#include "app/setup.h"

#include <algorithm>

namespace velisk {

std::optional<std::string> setup_app(platform::SetupContext& ctx) {
  const auto& windows = ctx.window_configs();
  const auto main = std::find_if(windows.begin(), windows.end(),
                                 [](const auto& w) { return w.label == "main"; });
  if (main == windows.end()) return std::string("fenêtre principale absente de la configuration");
  return ctx.create_window(*main);
}

}  // namespace velisk
