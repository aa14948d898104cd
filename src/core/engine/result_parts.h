#pragma once
// The open questions a run leaves in its result: irregular records and cells
// that a fake-address rule could not read. The passes collect them while they
// write the output; the stored result keeps them for the user's decision.
#include <cstdint>
#include <string>

namespace velisk::engine {

// One irregular record of the output, its line terminator included; byte
// offsets into the output, end exclusive.
struct IrregularSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const IrregularSpan&) const = default;
};

// How an unrecognised value is written in the output, which decides how a
// fallback identifier is put in its place. The numbers are part of the record.
enum class CellForm : std::uint8_t {
  Plain = 0,       // a cell of a delimited or space-aligned record
  Quoted = 1,      // the same, within double quotes (the span holds them)
  JsonString = 2,  // a whole JSON value token; a replacement is written as a string
  FixedWidth = 3,  // a fixed-width cell that is not its record's last column
};

// A value of a fake-MAC or fake-IP rule in which no address was found.
struct UnrecognizedCell {
  CellForm form = CellForm::Plain;
  std::uint64_t width = 0;  // FixedWidth only: characters from the cell's start to its column's end
  std::string value;        // as read: unquoted cell text, decoded JSON string, number as written
  std::uint64_t start = 0;  // byte offsets of the value in the output
  std::uint64_t end = 0;
  bool is_mac = false;  // the rule was fakeMac (else fakeIp)
  bool operator==(const UnrecognizedCell&) const = default;
};

// The decision state of one kind of open question. The numbers are part of the record.
enum class ResolutionState : std::uint8_t {
  Kept = 0,     // the user keeps the lines or cells as they are
  Applied = 1,  // irregular lines removed, or unrecognised cells given fallback identifiers
  None = 2,     // nothing to decide
  Pending = 3,  // a decision is needed before the output may leave
};

// A new result has nothing to decide exactly when the list is empty.
constexpr ResolutionState initial_resolution_state(bool list_empty) {
  return list_empty ? ResolutionState::None : ResolutionState::Pending;
}

// The question that keeps a result's text from leaving: the irregular lines
// first, then the unrecognised cells; None once neither awaits a decision.
enum class PendingQuestion : std::uint8_t { None, Irregular, Unrecognized };

constexpr PendingQuestion pending_question(ResolutionState irregular, ResolutionState unrecognized) {
  if (irregular == ResolutionState::Pending) return PendingQuestion::Irregular;
  if (unrecognized == ResolutionState::Pending) return PendingQuestion::Unrecognized;
  return PendingQuestion::None;
}

}  // namespace velisk::engine
