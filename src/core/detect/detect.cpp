/*
 * Finds the separator of a text and cuts the text into records with it. An explicit setting is
 * taken as it is; otherwise a sample of lines is scored against a fixed list of candidates by how
 * well the lines agree on a field count. The detect_and_split overloads all end in detect_and_cut,
 * which runs the detection, hands the resulting shape to a cutter and then looks for the header
 * record.
 */
#include "core/detect/detect.h"

#include <array>

#include "core/lines/lines.h"
#include "core/split/split_line.h"
#include "core/split/trim.h"

namespace velisk::detect {

namespace {

// Tried in this order; an earlier one keeps an equal score.
const std::array<config::Separator, 6>& candidates() {
  // Static, so the pointer to the best candidate in detect_separator stays valid after its loop.
  static const std::array<config::Separator, 6> list = {config::Separator{config::SepTab{}},
                                                        config::Separator{config::SepSemicolon{}},
                                                        config::Separator{config::SepPipe{}},
                                                        config::Separator{config::SepComma{}},
                                                        config::Separator{config::SepSpaces{2}},
                                                        config::Separator{config::SepSpaces{1}}};
  return list;
}

// The choice when no candidate gives two fields or more, or there is nothing to read.
const config::Separator kFallback = config::SepSpaces{2};

// Resolves the separator anew with the user's quotes setting, because the shape used for scoring
// had quotes on.
DetectedSplit chosen(const config::Separator& separator, bool quotes, float confidence) {
  // Never the automatic separator here, so it always resolves.
  return DetectedSplit{separator, *split::resolve_separator(separator, quotes), confidence};
}

}  // namespace

DetectedSplit detect_separator(std::string_view text, const config::SplitConfig& settings) {
  // An empty result stands for the automatic separator and leads on to the scoring; any other
  // setting is answered without reading the text.
  if (auto split_shape = split::resolve_separator(settings.separator, settings.quotes)) {
    return DetectedSplit{settings.separator, std::move(*split_shape), 1.0f};
  }

  // The sample: physical lines, so a quoted cell over several lines is not joined here.
  lines::LineCursor cursor(text);
  for (std::uint64_t i = 0; i < settings.skip_lines; ++i) {
    if (!lines::next_line(cursor)) break;
  }
  std::vector<std::string_view> sample;
  sample.reserve(kSampleLines);
  // Blank lines use up the 300 but not the 200: after 150 blank lines at most 150 lines can still
  // be sampled, while a text without blanks stops at 200.
  for (std::uint64_t i = 0; i < kDetectionLines && sample.size() < kSampleLines; ++i) {
    const auto line = lines::next_line(cursor);
    if (!line) break;
    if (!split::is_blank(line->content)) sample.push_back(line->content);
  }
  if (sample.empty()) return chosen(kFallback, settings.quotes, 0.0f);

  const float n = static_cast<float>(sample.size());
  const float threshold = 0.9f;
  std::vector<std::uint64_t> counts(sample.size());
  const config::Separator* best = nullptr;
  float best_ratio = 0.0f;
  for (const auto& candidate : candidates()) {
    // Candidates are scored with quotes on, whatever the user's setting.
    const split::SplitShape split_shape = *split::resolve_separator(candidate, true);
    for (std::size_t i = 0; i < sample.size(); ++i) counts[i] = split::count_fields(split_shape, sample[i]);
    // With 10 lines, 8 of 3 fields and 2 of 1, the mode is (3, 8) and the ratio 0.8: kept as the
    // best so far, but not enough to stop.
    const Frequency mode = most_frequent(counts);
    if (mode.value < 2) continue;
    const float ratio = static_cast<float>(mode.frequency) / n;
    // The first candidate to reach the threshold ends the search, so a tab at 0.92 wins even if
    // the comma would reach 1.
    if (ratio >= threshold) return chosen(candidate, settings.quotes, ratio);
    if (best == nullptr || ratio > best_ratio) {
      best = &candidate;
      best_ratio = ratio;
    }
  }
  if (best == nullptr) return chosen(kFallback, settings.quotes, 0.0f);
  return chosen(*best, settings.quotes, best_ratio);
}

void detect_and_split(std::string_view text, const config::SplitConfig& settings, SplitResult& out) {
  (void)detect_and_split(text, settings, out, [](std::uint64_t) { return true; });
}

bool detect_and_split(std::string_view text, const config::SplitConfig& settings, SplitResult& out,
                      const std::function<bool(std::uint64_t)>& alive) {
  return detect_and_cut(text, settings, out,
                        [&](const split::SplitShape& split_shape, std::vector<split::SplitRecord>& records) {
                          return split::split_records(text, split_shape, records, alive);
                        });
}

// When the cutter stops, only out.records has been touched; the other members keep their values
// from before the call, so `out` is consistent only after true.
bool detect_and_cut(std::string_view text, const config::SplitConfig& settings, SplitResult& out,
                    const RecordCutter& cut) {
  DetectedSplit detected = detect_separator(text, settings);
  if (!cut(detected.split_shape, out.records)) return false;
  // `out` may be reused, and an index from an earlier text must not survive when there is no
  // header now.
  out.header_index.reset();
  // With skip_lines 2 and a blank record 2, the header is record 3. If only blank records follow,
  // the index stays empty.
  if (settings.has_header) {
    // skipLines counts records here, not physical lines.
    for (std::uint64_t i = settings.skip_lines; i < out.records.size(); ++i) {
      if (!split::is_blank(out.records[i].text)) {
        out.header_index = i;
        break;
      }
    }
  }
  // Moved only now, since the cutter needed the shape.
  out.separator = std::move(detected.separator);
  out.split_shape = std::move(detected.split_shape);
  out.confidence = detected.confidence;
  return true;
}

SplitResult detect_and_split(std::string_view text, const config::SplitConfig& settings) {
  SplitResult result;
  detect_and_split(text, settings, result);
  return result;
}

}  // namespace velisk::detect
