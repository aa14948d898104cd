#pragma once
// The page's files, compiled into the program gzip-compressed (cmake/embed.cmake);
// nothing of the page is read from disk at run time.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velisk::gtk {

struct EmbeddedAsset {
  std::string_view path;  // as requested, e.g. "/index.html"
  const unsigned char* gz;
  std::size_t gz_size;
  std::size_t raw_size;
  std::string_view mime;
};

// Every embedded file (generated).
std::span<const EmbeddedAsset> embedded_assets();

// The file served at `path`; "/" is the page itself. Null when there is none.
const EmbeddedAsset* find_asset(std::string_view path);

// The file's bytes, inflated; nothing when the stored data is damaged.
std::optional<std::string> inflate_asset(const EmbeddedAsset& asset);

}  // namespace velisk::gtk
