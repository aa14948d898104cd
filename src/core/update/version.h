#pragma once
// Release versions as the update feed and the running program name them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velisk::update {

// The numeric (major, minor, patch) triple; "newer" compares it alone.
struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const Version&) const = default;
};

// "1.4.0": three decimal numbers separated by dots, nothing before or after.
// A pre-release or build suffix is refused rather than guessed at.
std::optional<Version> parse_version(std::string_view text);

std::string version_text(Version v);

// The version of this program, compiled in from the build's project version.
Version running_version();
std::string_view running_version_text();

}  // namespace velisk::update
