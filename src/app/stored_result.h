#pragma once
// One result of a run, held in AppState.results under its result id. The
// engine's run fills it; closing a document removes the results made from it.
#include <cstdint>
#include <string>

namespace velisk {

struct StoredResult {
  std::uint32_t doc_id = 0;  // the document the result was made from
  std::string doc_name;
};

}  // namespace velisk
