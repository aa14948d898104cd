// The listing of a JSON document's fields: it agrees with the scan on whether
// the text is JSON, a listing cut short says so and keeps to what the whole one
// holds, and what it writes for the page from a decoded text is JSON itself.
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "app/replies/json_fields_json.h"
#include "core/engine/json_fields.h"
#include "core/json/path_table.h"
#include "core/json/scan.h"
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
  // A small bound, which the fuzzer's texts reach.
  constexpr std::size_t kSmall = 3;
  const auto text_of = [](const engine::JsonFields& f, const engine::JsonFieldInfo& field) {
    std::string path;
    f.paths->append_path(path, field.path_id);
    return path;
  };
  const auto few = engine::list_json_fields(text, kSmall);
  FUZZ_CHECK(few.ok() && few->fields.size() <= kSmall);
  FUZZ_CHECK(fields->fields.size() <= engine::kFieldListLimit);
  if (fields->fields.size() > kSmall) FUZZ_CHECK(few->truncated);
  for (std::size_t i = 0; i < few->fields.size() && !fields->truncated; ++i) {
    const engine::JsonFieldInfo& field = few->fields[i];
    const std::string path = text_of(*few, field);
    const auto whole = std::find_if(fields->fields.begin(), fields->fields.end(),
                                    [&](const engine::JsonFieldInfo& f) { return text_of(*fields, f) == path; });
    FUZZ_CHECK(whole != fields->fields.end() && field.count <= whole->count);
    if (!few->truncated) {
      FUZZ_CHECK(whole - fields->fields.begin() == static_cast<std::ptrdiff_t>(i));
      FUZZ_CHECK(field.count == whole->count && field.kind == whole->kind && field.samples == whole->samples);
      FUZZ_CHECK(field.mac == whole->mac && field.ip == whole->ip);
    }
  }
  if (!few->truncated && !fields->truncated) FUZZ_CHECK(few->fields.size() == fields->fields.size());

  // From the index a document keeps, the same listings, path texts included.
  json::JsonValueIndex index;
  FUZZ_CHECK(json::index_json(text, index).ok());
  for (const auto* scanned : {&*fields, &*few}) {
    const std::size_t bound = scanned == &*few ? kSmall : engine::kFieldListLimit;
    const engine::JsonFields kept = engine::list_json_fields(text, index, bound);
    FUZZ_CHECK(kept.truncated == scanned->truncated && kept.fields.size() == scanned->fields.size());
    for (std::size_t i = 0; i < kept.fields.size(); ++i) {
      const engine::JsonFieldInfo& a = kept.fields[i];
      const engine::JsonFieldInfo& b = scanned->fields[i];
      FUZZ_CHECK(text_of(kept, a) == text_of(*scanned, b) && a.count == b.count && a.kind == b.kind);
      FUZZ_CHECK(a.samples == b.samples && a.mac == b.mac && a.ip == b.ip);
    }
  }

  std::string out;
  replies::write_json_fields(out, *fields);
  // Documents are decoded before they are listed: from valid UTF-8, the
  // samples cut to a few characters must stay valid for the page's parser.
  if (!text::is_valid_utf8(text)) return 0;
  const auto written = nlohmann::json::parse(out, nullptr, false);
  FUZZ_CHECK(!written.is_discarded() && written.is_object() && written.size() == 2);
  FUZZ_CHECK(written["fields"].is_array() && written["fields"].size() == fields->fields.size());
  FUZZ_CHECK(written["truncated"] == fields->truncated);
  return 0;
}
