/*
 * Builds the framework's configuration on each call: the bundle identifier and one window, "main",
 * opened on the page at kPageUrl.
 */
#include "app/app_config.h"

namespace velisk {

platform::AppConfig app_config() {
  platform::AppConfig config;
  config.identifier = std::string(kBundleIdentifier);
  config.windows.push_back(platform::WindowConfig{
      .label = "main",
      .title = "Velisk",
      .width = 1280,
      .height = 840,
      .min_width = 960,
      .min_height = 620,
      .url = std::string(kPageUrl),
  });
  return config;
}

}  // namespace velisk
