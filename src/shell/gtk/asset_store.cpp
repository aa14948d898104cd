/*
 * Finds an embedded file by exact path and inflates it in a single call into a buffer of its
 * recorded size.
 */
#include "shell/gtk/assets.h"

#include <zlib.h>

namespace velisk::gtk {

const EmbeddedAsset* find_asset(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const auto& asset : embedded_assets())
    if (asset.path == path) return &asset;
  return nullptr;
}

std::optional<std::string> inflate_asset(const EmbeddedAsset& asset) {
  std::string out(asset.raw_size, '\0');
  z_stream s{};
  // 16 + MAX_WBITS: the data carries a gzip wrapper, not a bare zlib one.
  if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  s.next_in = const_cast<Bytef*>(asset.gz);
  s.avail_in = static_cast<uInt>(asset.gz_size);
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&s, Z_FINISH);
  // All three must hold: a stream cut short, one whose length differs from raw_size and one with
  // bytes left after its end all count as damaged.
  const bool whole = rc == Z_STREAM_END && s.total_out == asset.raw_size && s.avail_in == 0;
  inflateEnd(&s);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace velisk::gtk
