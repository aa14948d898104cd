#pragma once
// The release manifest that the update feed serves, a JSON object of our own layout:
//   {"version": "1.4.0", "file": "velisk-1.4.0-installer", "url": "https://…",
//    "size": 123456, "notes": "…" or null, "signature": "<minisign signature file>"}
// Unknown members are skipped. Nothing in it is trusted until the signature's
// trusted comment confirms the version and the file name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/update/version.h"

namespace velisk::update {

struct Manifest {
  std::string version;  // as written, a valid triple
  Version parsed;
  std::string file_name;  // a plain name, never a path
  std::string url;
  std::uint64_t size = 0;
  std::optional<std::string> notes;
  std::string signature;
};

// Err is why the manifest cannot be used, in French.
Result<Manifest, std::string> read_manifest(std::string_view json);

// A file name of letters, digits, '.', '_', '-' and '+', not starting with a dot.
bool is_plain_file_name(std::string_view name);

}  // namespace velisk::update
