// Lines, records and cells: every view stays inside the text, the one-at-a-time
// reader gives the lists, and the counting shortcuts agree with the full cut.
#include <algorithm>
#include <string>
#include <vector>

#include "core/split/split.h"
#include "fuzz_check.h"
#include "split_shape_input.h"

using namespace velisk;

namespace {

// Compares addresses, not characters: an equal text held in another buffer fails, and an empty
// view must still point into the text or right at its end.
bool inside(std::string_view outer, std::string_view part) {
  return part.data() >= outer.data() && part.data() + part.size() <= outer.data() + outer.size();
}

// The lines glued back together must give the text, so no byte is lost or read twice; the length
// joined so far is also the offset where the next line has to start.
void check_lines(std::string_view text) {
  lines::LineCursor cursor(text);
  std::string joined;
  std::uint64_t count = 0;
  std::uint64_t ended = 0;
  while (const auto line = lines::next_line(cursor)) {
    FUZZ_CHECK(line->start == joined.size());
    joined.append(line->content).append(line->terminator);
    ++count;
    // A last line without a terminator counts as a line but not as ended: "a\nb" has two lines and
    // one ending. A CRLF pair adds one.
    ended += !line->terminator.empty();
  }
  FUZZ_CHECK(joined == text);
  const lines::EolCensus census = lines::eol_census(text);
  FUZZ_CHECK(census.lines == count);
  FUZZ_CHECK(census.lf + census.crlf + census.cr == ended);
}

// Walks cells and separators in turn, with `at` as the end of the last span seen. For "a,b" cut on
// the comma it goes 0, 1, 2, 3. Gaps between spans pass, overlaps do not.
void check_cells(const split::SplitShape& split_shape, std::string_view record, const split::LineSplit& cut) {
  FUZZ_CHECK(!cut.cells.empty());
  FUZZ_CHECK(cut.separators.size() + 1 == cut.cells.size());
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < cut.cells.size(); ++i) {
    const split::Span cell = cut.cells[i];
    FUZZ_CHECK(at <= cell.start && cell.start <= cell.end && cell.end <= record.size());
    at = cell.end;
    if (i < cut.separators.size()) {
      FUZZ_CHECK(cut.separators[i].start >= at && cut.separators[i].start <= cut.separators[i].end);
      at = cut.separators[i].end;
    }
    const split::CellText value =
        split::cell_text(record, cell.start, cell.end, split::joins_quoted_lines(split_shape));
    FUZZ_CHECK(cell.start <= value.start && value.start <= value.end && value.end <= cell.end);
  }
  FUZZ_CHECK(at <= record.size());
  FUZZ_CHECK(split::count_fields(split_shape, record) == cut.cells.size());
  FUZZ_CHECK(split::ends_in_open_quote(split_shape, record) == cut.open_quote);
  split::LineSplit head;
  // The head keeps at most two cells yet returns the full count: five cells give 5 with two
  // stored.
  FUZZ_CHECK(split::split_line_head(split_shape, record, 2, head) == cut.cells.size());
  FUZZ_CHECK(head.cells.size() == std::min<std::size_t>(2, cut.cells.size()));
  FUZZ_CHECK(std::equal(head.cells.begin(), head.cells.end(), cut.cells.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  const std::uint8_t options = fuzz::take_byte(text);
  config::Separator separator = fuzz::take_separator(options, text);
  // Kind 0 becomes a comma, so options 11 (kind 3, quotes on) and 8 cut alike.
  if (std::holds_alternative<config::SepAuto>(separator)) separator = config::SepComma{};
  const auto split_shape = split::resolve_separator(separator, (options & 8u) != 0);
  FUZZ_CHECK(split_shape.has_value());

  check_lines(text);

  const std::vector<split::SplitRecord> records = split::split_records(text, *split_shape);
  split::RecordReader reader(text, *split_shape);
  split::LineSplit cut;
  std::uint64_t last_line = 0;
  for (const split::SplitRecord& record : records) {
    const auto again = reader.next(cut);
    FUZZ_CHECK(again.has_value() && *again == record);
    FUZZ_CHECK(inside(text, record.text) && inside(text, record.terminator));
    // Numbers start at 1 or above and strictly rise; skipped numbers are accepted.
    FUZZ_CHECK(record.line_no > last_line);
    last_line = record.line_no;
    // The record cut on its own must match what the reader left in `cut`.
    const split::LineSplit whole = split::split_line(*split_shape, record.text);
    FUZZ_CHECK(whole.cells == cut.cells && whole.separators == cut.separators);
    check_cells(*split_shape, record.text, whole);
  }
  // The reader must run out together with the list; the loop alone would miss an extra record.
  FUZZ_CHECK(!reader.next().has_value());
  return 0;
}
