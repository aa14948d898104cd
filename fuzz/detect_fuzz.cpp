// Separator detection and the cut that follows it: the separator found is a
// real one, confidence a share, the header one of the records.
#include <string>

#include "core/detect/detect.h"
#include "fuzz_check.h"
#include "split_shape_input.h"

using namespace velisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  const std::uint8_t options = fuzz::take_byte(text);
  config::SplitConfig settings;
  // Mostly the automatic separator, the one that reads the text.
  settings.separator = (options & 0x80u) ? fuzz::take_separator(options, text) : config::SepAuto{};
  settings.quotes = (options & 8u) != 0;
  settings.has_header = (options & 16u) != 0;
  settings.skip_lines = (options >> 5) & 3u;

  const detect::DetectedSplit found = detect::detect_separator(text, settings);
  FUZZ_CHECK(!std::holds_alternative<config::SepAuto>(found.separator));
  FUZZ_CHECK(found.confidence >= 0.0f && found.confidence <= 1.0f);

  const detect::SplitResult result = detect::detect_and_split(text, settings);
  FUZZ_CHECK(result.separator == found.separator);
  FUZZ_CHECK(result.split_shape == found.split_shape);
  if (result.header_index) {
    FUZZ_CHECK(settings.has_header);
    FUZZ_CHECK(*result.header_index < result.records.size());
  }
  const auto expected = split::split_records(text, result.split_shape);
  FUZZ_CHECK(result.records == expected);
  return 0;
}
