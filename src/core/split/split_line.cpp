/*
 * Cuts a record by delimiter, by runs of blanks or by character position, as the shape's variant
 * says. run picks the cutter, which reports spans from left to right to a sink, and the sink
 * decides what is kept: full lists, the first few cells or just a count. Only the delimited cutter
 * can end inside an open quote, so run answers false for the other two.
 */
#include "core/split/split_line.h"

#include "core/split/delimited.h"

namespace velisk::split {

namespace {

using detail::is_blank_byte;

// An empty separator would match at every byte; it is read as the tab that an empty
// custom separator stands for.
std::string_view effective_separator(const Delimited& d) {
  return d.separator.empty() ? std::string_view("\t") : std::string_view(d.separator);
}

template <class Sink>
void run_spaces(std::string_view r, std::uint64_t min, Sink& sink) {
  if (min == 0) min = 1;
  // Blanks at either end are dropped first and reported as neither cell nor separator.
  std::size_t b = 0;
  std::size_t e = r.size();
  while (b < e && is_blank_byte(r[b])) ++b;
  while (e > b && is_blank_byte(r[e - 1])) --e;
  // An empty or all-blank record still yields one cell, as LineSplit requires.
  if (b == e) {
    sink.cell(0, 0);
    return;
  }
  std::size_t cell = b;
  std::size_t i = b;
  while (i < e) {
    if (!is_blank_byte(r[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool tab = false;
    while (j < e && is_blank_byte(r[j])) {
      tab = tab || r[j] == '\t';
      ++j;
    }
    // A run holding a tab cuts whatever its length. With min 2, "a b" followed by two spaces and
    // "c" gives cells 0-3 and 5-6.
    if (tab || j - i >= min) {
      sink.cell(cell, i);
      sink.separator(i, j);
      cell = j;
    }
    i = j;
  }
  sink.cell(cell, e);
}

// Positions count UTF-8 characters, while spans are in bytes. For "aéb", 4 bytes long, position 2
// stops the walk at byte 3 and gives cells 0-3 and 3-4.
template <class Sink>
void run_fixed(std::string_view r, const std::vector<std::uint64_t>& positions, Sink& sink) {
  const std::size_t n = r.size();
  std::size_t cut = 0;
  std::size_t byte = 0;
  std::uint64_t chars = 0;  // index of the character that starts at `byte`
  for (const std::uint64_t p : positions) {
    if (p == 0 || p <= chars) continue;  // only strictly ascending positions cut
    while (chars < p && byte < n) {
      ++byte;
      while (byte < n && (static_cast<unsigned char>(r[byte]) & 0xC0) == 0x80) ++byte;
      ++chars;
    }
    if (byte >= n) break;  // at or beyond the record's number of characters
    sink.cell(cut, byte);
    // An empty separator keeps the list one shorter than the cells.
    sink.separator(byte, byte);
    cut = byte;
  }
  sink.cell(cut, n);
}

template <class Sink>
bool run(const SplitShape& split_shape, std::string_view r, Sink& sink) {
  if (const auto* d = std::get_if<Delimited>(&split_shape)) {
    return detail::run_delimited(r, effective_separator(*d), d->quotes, 0, detail::kNoPos, sink);
  }
  if (const auto* s = std::get_if<Spaces>(&split_shape)) {
    run_spaces(r, s->min, sink);
    return false;
  }
  run_fixed(r, std::get<Fixed>(split_shape).positions, sink);
  return false;
}

struct ListSink {
  LineSplit& out;
  void cell(std::size_t a, std::size_t b) { out.cells.push_back(Span{a, b}); }
  void separator(std::size_t a, std::size_t b) { out.separators.push_back(Span{a, b}); }
};

// The first `keep` cells only; every cell is counted.
struct HeadSink {
  LineSplit& out;
  std::size_t keep;
  std::uint64_t cells = 0;
  void cell(std::size_t a, std::size_t b) {
    if (cells++ < keep) out.cells.push_back(Span{a, b});
  }
  // The cell before this separator is already counted, so with keep 2 the first separator is
  // stored (1 < 2) and the second is not.
  void separator(std::size_t a, std::size_t b) {
    if (cells < keep) out.separators.push_back(Span{a, b});
  }
};

}  // namespace

void split_line(const SplitShape& split_shape, std::string_view record, LineSplit& out) {
  out.cells.clear();
  out.separators.clear();
  ListSink sink{out};
  out.open_quote = run(split_shape, record, sink);
}

// The whole record is cut even for a small keep, since the count and open_quote depend on its end.
std::uint64_t split_line_head(const SplitShape& split_shape, std::string_view record, std::size_t keep,
                              LineSplit& out) {
  out.cells.clear();
  out.separators.clear();
  HeadSink sink{out, keep};
  out.open_quote = run(split_shape, record, sink);
  return sink.cells;
}

std::uint64_t count_fields(const SplitShape& split_shape, std::string_view record) {
  detail::CountSink sink;
  run(split_shape, record, sink);
  return sink.cells;
}

bool ends_in_open_quote(const SplitShape& split_shape, std::string_view record) {
  const auto* d = std::get_if<Delimited>(&split_shape);
  if (d == nullptr || !d->quotes) return false;
  detail::NullSink sink;
  return detail::run_delimited(record, effective_separator(*d), true, 0, detail::kNoPos, sink);
}

}  // namespace velisk::split
