// The listing of a JSON document's fields: it agrees with the scan on whether
// the text is JSON, and what it writes for the page from a decoded text is
// JSON itself.
#include <string>

#include <nlohmann/json.hpp>

#include "app/replies/json_fields_json.h"
#include "core/engine/json_fields.h"
#include "core/json/path_table.h"
#include "core/text/utf8.h"
#include "fuzz_check.h"

using namespace velisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const auto fields = engine::list_json_fields(text);
  const auto scan = json::scan_json(text);
  FUZZ_CHECK(fields.ok() == scan.ok());
  if (!fields) {
    FUZZ_CHECK(fields.error() == scan.error());
    return 0;
  }
  for (const engine::JsonFieldInfo& field : fields->fields) {
    FUZZ_CHECK(field.count > 0);
    FUZZ_CHECK(field.samples.size() <= engine::kFieldSamples);
    FUZZ_CHECK(field.path_id < fields->paths->path_count());
  }
  std::string out;
  replies::write_json_fields(out, *fields);
  // Documents are decoded before they are listed: from valid UTF-8, the
  // samples cut to a few characters must stay valid for the page's parser.
  if (!text::is_valid_utf8(text)) return 0;
  const auto written = nlohmann::json::parse(out, nullptr, false);
  FUZZ_CHECK(!written.is_discarded() && written.is_array());
  FUZZ_CHECK(written.size() == fields->fields.size());
  return 0;
}
