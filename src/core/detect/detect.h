#pragma once
// Guessing the separator of a delimited text, and cutting the text with the one in effect.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/split/records.h"
#include "core/split/split_shape.h"

namespace velisk::detect {

struct DetectedSplit {
  config::Separator separator;    // never the automatic one
  split::SplitShape split_shape;  // `separator` resolved with the user's quotes setting
  float confidence = 0.0f;        // 1 for an explicit separator, else the share of agreeing lines
};

struct SplitResult {
  std::optional<std::uint64_t> header_index;  // index in `records` of the header record
  config::Separator separator;
  std::vector<split::SplitRecord> records;
  split::SplitShape split_shape;
  float confidence = 0.0f;
};

struct Frequency {
  std::uint64_t value = 1;
  std::uint64_t frequency = 0;
  bool operator==(const Frequency&) const = default;
};

// The value that occurs most often, the larger one on a tie; (1, 0) for no value.
Frequency most_frequent(std::span<const std::uint64_t> counts);

// Lines read after the skipped ones, and the most of them that are scored.
inline constexpr std::uint64_t kDetectionLines = 300;
inline constexpr std::size_t kSampleLines = 200;

DetectedSplit detect_separator(std::string_view text, const config::SplitConfig& settings);

SplitResult detect_and_split(std::string_view text, const config::SplitConfig& settings);

// The same into `out`, reusing the capacity of its record list.
void detect_and_split(std::string_view text, const config::SplitConfig& settings, SplitResult& out);
// The same, calling `alive` with the bytes cut so far now and then; answers
// false, the records left incomplete, as soon as it answers false.
bool detect_and_split(std::string_view text, const config::SplitConfig& settings, SplitResult& out,
                      const std::function<bool(std::uint64_t)>& alive);
// The same with the records cut by `cut` (as split_records cuts them), which
// answers false to stop.
using RecordCutter = std::function<bool(const split::SplitShape&, std::vector<split::SplitRecord>&)>;
bool detect_and_cut(std::string_view text, const config::SplitConfig& settings, SplitResult& out,
                    const RecordCutter& cut);

}  // namespace velisk::detect
