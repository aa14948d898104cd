#pragma once
// The automatic detections in free text: e-mail addresses, French phone
// numbers, IBANs (ISO 7064 MOD 97-10) and French NIRs (with their key), each
// found with a canonical key so that two spellings of one identifier share a
// numbered replacement.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/liveness.h"
#include "core/result.h"

namespace velisk {

struct PatternMatch {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  std::string key;
  bool operator==(const PatternMatch&) const = default;
};

// Matches written over the room of earlier ones: the first `size` hold,
// those after keep their keys' room for the next search, so that a search
// per text allocates nothing once the room has grown.
class PatternMatchList {
 public:
  std::span<const PatternMatch> matches() const { return {items_.data(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  // A match at the end, its key cleared with its room kept.
  PatternMatch& add(std::size_t start, std::size_t end);
  // Takes back the last match added.
  void drop_last() { --size_; }
  // Drops the matches at the given indexes (ascending), the others keeping
  // their order; every key keeps its room.
  void drop_at(std::span<const std::size_t> sorted_indexes);

 private:
  std::vector<PatternMatch> items_;
  std::size_t size_ = 0;
};

// Why a detection could not run to its end. The caller must not go on as if
// nothing had been found: an identifier would be left in the output.
struct PatternError {
  std::string message;
};

// The matches of one kind in text order, never overlapping; always none for
// the kinds mac and ip (addresses are found by scan_addresses). The text must
// be valid UTF-8.
Result<std::vector<PatternMatch>, PatternError> find_pattern_matches(config::PatternKind kind, std::string_view text);

// Whether detections can run on the text: it must be valid UTF-8.
Status<PatternError> check_detection_text(std::string_view text);
// find_pattern_matches on a text that check_detection_text accepted, the
// matches written into `out` (cleared first, its room kept).
Status<PatternError> find_valid_text_matches(config::PatternKind kind, std::string_view text,
                                             std::vector<PatternMatch>& out);
// What the detections read of a text before looking into it, found once for
// all of them.
struct DetectionText {
  explicit DetectionText(std::string_view t);
  std::string_view text;
  std::size_t first_digit;  // of the first ASCII digit, or the text's size
};
// With a check, the search stops where the check says so, the matches
// found until then in `out`: the caller reads check->stopped().
Status<PatternError> find_valid_text_matches(config::PatternKind kind, const DetectionText& text,
                                             std::vector<PatternMatch>& out, LiveCheck* check = nullptr);
// The same into `out`, cleared first, the room of its keys kept.
Status<PatternError> find_valid_text_matches(config::PatternKind kind, const DetectionText& text, PatternMatchList& out,
                                             LiveCheck* check = nullptr);

// The key the detections give `value` when the whole of it is one e-mail
// address, French phone number, IBAN or NIR: what a table read back indexes
// its detected values under, as the run that found them did.
std::optional<std::string> whole_detection_key(std::string_view value);

// Without white space and upper-cased, 15 characters whose last two are the
// key 97 - (first 13 mod 97), a Corsican 2A or 2B counting as 19 or 18.
bool nir_key_valid(std::string_view text);
// The IBAN check: the first four characters moved to the end, letters as
// 10 to 35, the whole number mod 97 equal to 1.
bool iban_check_valid(std::string_view compact);
// The ASCII letters (upper-cased) and digits, in order.
std::string ascii_alnum_upper(std::string_view text);
std::string digits_only(std::string_view text);

}  // namespace velisk
