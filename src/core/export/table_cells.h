#pragma once
// How one cell is written in the two table formats.
#include <span>
#include <string>
#include <string_view>

namespace velisk::exports {

// A spreadsheet must not read a pasted cell as a formula: one that starts with
// "+", "-", "=", "@", a tab or a CR gets an apostrophe in front (a signed
// number such as -12 or +3,5 stays as it is); a cell holding a tab, a line
// break or a double quote is then quoted, its quotes doubled. Appends to `out`.
void append_excel_cell(std::string& out, std::string_view cell);
std::string quote_excel_cell(std::string_view cell);

// One cell of a Markdown table row: trimmed, backslashes doubled, pipes
// escaped, each line break (CR LF, LF or CR) written "<br>". Appends to `out`.
void append_markdown_cell(std::string& out, std::string_view cell);

// "| a | b |", without a line end; no cell at all gives "|  |".
std::string markdown_row(std::span<const std::string> cells);

}  // namespace velisk::exports
