#include "startup/setup.h"

#include <algorithm>

#include "app/folders.h"
#include "app/temp_journal.h"

namespace velisk {

std::optional<std::string> setup_app(platform::SetupContext& ctx) {
  const auto& windows = ctx.window_configs();
  const auto main = std::find_if(windows.begin(), windows.end(),
                                 [](const auto& w) { return w.label == "main"; });
  if (main == windows.end()) return std::string("fenêtre principale absente de la configuration");
  if (auto error = ctx.create_window(*main)) return error;
  // Leftovers of an interrupted write are settled before any new one starts.
  settle_temp_files(folders::app_data_dir());
  return std::nullopt;
}

}  // namespace velisk
