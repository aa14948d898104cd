#pragma once
// The framework configuration compiled into the program.
#include <string_view>
#include <vector>

#include "platform/framework.h"

namespace velisk {

inline constexpr std::string_view kBundleIdentifier = "fr.veilmaskwright";
inline constexpr std::string_view kPageUrl = "app://localhost/index.html";

platform::AppConfig app_config();

}  // namespace velisk
