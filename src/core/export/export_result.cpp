#include "core/export/export_result.h"

#include <algorithm>

#include "core/export/output_records.h"
#include "core/export/table_cells.h"
#include "core/split/trim.h"

namespace velisk::exports {
namespace {

using split::CellText;
using split::LineSplit;
using split::SplitRecord;

// The output under construction, which stops taking anything once it would
// pass the cap. Slices of the source that follow each other in the source are
// copied as one.
class CappedText {
 public:
  CappedText(std::string& out, std::size_t cap) : out_(out), cap_(cap) {}

  bool over() const { return over_; }

  void slice(std::string_view s) {
    if (over_ || s.empty()) return;
    if (run_ != nullptr && run_ + run_size_ == s.data()) {
      run_size_ += s.size();
    } else {
      flush();
      run_ = s.data();
      run_size_ = s.size();
    }
    if (out_.size() + run_size_ > cap_) over_ = true;
  }

  void text(std::string_view s) {
    if (!room(s.size())) return;
    flush();
    out_.append(s);
  }

  // Writes what `write` appends to the output string, once the output has room
  // for at least `min_size` more bytes; a piece that then passes the cap
  // marks it over.
  template <class Write>
  void write(std::size_t min_size, Write&& write_to) {
    if (!room(min_size)) return;
    flush();
    write_to(out_);
    if (out_.size() > cap_) over_ = true;
  }

  void finish() {
    if (!over_) flush();
  }

 private:
  bool room(std::size_t n) {
    if (!over_ && out_.size() + run_size_ + n > cap_) over_ = true;
    return !over_;
  }
  void flush() {
    if (run_size_ != 0) out_.append(run_, run_size_);
    run_ = nullptr;
    run_size_ = 0;
  }

  std::string& out_;
  std::size_t cap_;
  const char* run_ = nullptr;
  std::size_t run_size_ = 0;
  bool over_ = false;
};

std::vector<std::uint64_t> sorted_columns(std::span<const std::uint64_t> columns) {
  std::vector<std::uint64_t> out(columns.begin(), columns.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The record whole with its terminator: the two are adjacent in the text.
std::string_view whole_record(const SplitRecord& r) { return {r.text.data(), r.text.size() + r.terminator.size()}; }

// The chosen cells of a record in its own layout: the cells' raw text with the
// record's own separators between them, and its leading and trailing blanks
// when the first or last cell is among them. Fixed-width cells are written
// side by side, each at its full width.
void write_csv_record(CappedText& out, const SplitRecord& r, const LineSplit& cells,
                      std::span<const std::uint64_t> chosen, bool fixed) {
  const std::size_t count = cells.cells.size();
  const auto k = static_cast<std::size_t>(
      std::lower_bound(chosen.begin(), chosen.end(), static_cast<std::uint64_t>(count)) - chosen.begin());
  if (k == count) return out.slice(whole_record(r));
  if (k != 0) {
    const std::string_view t = r.text;
    const auto piece = [&](std::uint64_t a, std::uint64_t b) { out.slice(t.substr(a, b - a)); };
    if (!fixed && chosen[0] == 0) piece(0, cells.cells[0].start);
    for (std::size_t i = 0; i < k; ++i) {
      const auto v = static_cast<std::size_t>(chosen[i]);
      piece(cells.cells[v].start, cells.cells[v].end);
      if (!fixed && i + 1 < k && v < cells.separators.size()) piece(cells.separators[v].start, cells.separators[v].end);
    }
    if (!fixed && chosen[k - 1] + 1 == count) piece(cells.cells.back().end, t.size());
  }
  out.slice(r.terminator);
}

void export_csv(CappedText& out, std::string_view text, const engine::OutputSplit& output_split,
                const engine::OutputBounds& bounds, std::span<const std::uint64_t> chosen, bool header) {
  OutputReader reader(text, output_split, bounds);
  const bool fixed = reader.fixed();
  while (!out.over()) {
    const auto r = reader.next();
    if (!r) break;
    switch (reader.role()) {
      case RecordRole::Header:
        if (header) write_csv_record(out, *r, reader.cells(), chosen, fixed);
        break;
      case RecordRole::Skipped:
      case RecordRole::Blank: out.slice(whole_record(*r)); break;
      case RecordRole::Data: write_csv_record(out, *r, reader.cells(), chosen, fixed); break;
    }
  }
}

// Where the two table formats differ: how a line of cells is written.
struct TableStyle {
  std::string_view row_start;
  std::string_view cell_gap;
  std::string_view row_end;
  void (*append_cell)(std::string&, std::string_view);
  bool markdown;
};

constexpr TableStyle kExcel{"", "\t", "\r\n", append_excel_cell, false};
constexpr TableStyle kMarkdown{"| ", " | ", " |\n", append_markdown_cell, true};

void write_cell(CappedText& out, const TableStyle& style, std::string_view cell) {
  // Each format writes a cell in at least as many bytes as it keeps of it, so
  // a cell far beyond the cap is refused before it is copied.
  const std::size_t least = style.markdown ? split::trimmed(cell).size() : cell.size();
  out.write(least, [&](std::string& s) { style.append_cell(s, cell); });
}

// One line of the chosen columns of the current record; a cell that the record
// lacks is empty.
void write_row(CappedText& out, const TableStyle& style, const OutputReader& reader,
               std::span<const std::uint64_t> chosen, CellText& cell) {
  const std::size_t count = reader.cells().cells.size();
  out.text(style.row_start);
  for (std::size_t i = 0; i < chosen.size() && !out.over(); ++i) {
    if (i != 0) out.text(style.cell_gap);
    if (chosen[i] < count) {
      reader.cell(static_cast<std::size_t>(chosen[i]), cell);
      write_cell(out, style, cell.text);
    }
  }
  out.text(style.row_end);
}

// The Markdown names line and the separator row under it. A column is named
// by its header cell when that cell is not blank, else "Colonne" and its
// 1-based source position.
void write_markdown_head(CappedText& out, const OutputReader* header_record, std::span<const std::uint64_t> chosen,
                         CellText& cell) {
  const std::size_t count = header_record ? header_record->cells().cells.size() : 0;
  out.text("| ");
  for (std::size_t i = 0; i < chosen.size() && !out.over(); ++i) {
    if (i != 0) out.text(" | ");
    bool named = false;
    if (chosen[i] < count) {
      header_record->cell(static_cast<std::size_t>(chosen[i]), cell);
      named = !split::is_blank(cell.text);
    }
    if (named) {
      write_cell(out, kMarkdown, cell.text);
    } else {
      out.text("Colonne ");
      out.text(std::to_string(chosen[i] + 1));
    }
  }
  out.text(" |\n|");
  for (std::size_t i = 0; i < chosen.size() && !out.over(); ++i) out.text(i == 0 ? " --- " : "| --- ");
  out.text("|\n");
}

void export_table(CappedText& out, std::string_view text, const engine::OutputSplit& output_split,
                  const engine::OutputBounds& bounds, std::span<const std::uint64_t> chosen, bool header,
                  const TableStyle& style) {
  OutputReader reader(text, output_split, bounds);
  CellText cell;
  bool head_written = false;
  bool any_line = false;
  const auto write_head = [&](const OutputReader* header_record) {
    head_written = true;
    if (style.markdown) {
      write_markdown_head(out, header_record, chosen, cell);
    } else if (header_record != nullptr) {
      write_row(out, style, *header_record, chosen, cell);
      any_line = true;
    }
  };
  while (!out.over()) {
    if (!reader.next()) break;
    const RecordRole role = reader.role();
    if (role == RecordRole::Header) {
      // The header comes before every data record, so the head is written first.
      write_head(header ? &reader : nullptr);
    } else if (role == RecordRole::Data) {
      if (!head_written) write_head(nullptr);
      write_row(out, style, reader, chosen, cell);
      any_line = true;
    }
  }
  if (!head_written) write_head(nullptr);
  // Every excel line ends with CR LF; a table without any line is one CR LF.
  if (!style.markdown && !any_line) out.text("\r\n");
}

}  // namespace

bool export_result(std::string& out, std::string_view text, const engine::OutputSplit& output_split,
                   const engine::OutputBounds& bounds, std::span<const std::uint64_t> columns, bool header,
                   ExportFormat format, std::size_t cap) {
  const std::vector<std::uint64_t> chosen = sorted_columns(columns);
  out.clear();
  CappedText capped(out, cap);
  switch (format) {
    case ExportFormat::csv:
      // Never longer than the text: every piece is a slice of it.
      out.reserve(std::min(text.size(), cap));
      export_csv(capped, text, output_split, bounds, chosen, header);
      break;
    case ExportFormat::excel: export_table(capped, text, output_split, bounds, chosen, header, kExcel); break;
    case ExportFormat::markdown: export_table(capped, text, output_split, bounds, chosen, header, kMarkdown); break;
  }
  capped.finish();
  return !capped.over();
}

ColumnNames result_column_names(std::string_view text, const engine::OutputSplit& output_split,
                                const engine::OutputBounds& bounds) {
  OutputReader reader(text, output_split, bounds);
  ColumnNames out;
  std::size_t widest = 0;
  CellText cell;
  while (reader.next()) {
    const std::size_t count = reader.cells().cells.size();
    if (reader.role() == RecordRole::Header) {
      out.has_header = true;
      out.names.reserve(count);
      for (std::size_t k = 0; k < count; ++k) {
        reader.cell(k, cell);
        out.names.push_back(cell.text);
      }
    } else if (reader.role() == RecordRole::Data) {
      widest = std::max(widest, count);
    }
  }
  if (out.names.size() < widest) out.names.resize(widest);
  return out;
}

}  // namespace velisk::exports
