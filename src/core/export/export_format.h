#pragma once
// What a result is exported as: one of three formats, for a choice of columns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velisk::exports {

// csv: the source's own layout narrowed to the chosen columns; excel: a tab and
// CR LF table guarded for spreadsheets; markdown: a table for a conversation.
enum class ExportFormat : std::uint8_t { csv, excel, markdown };
inline constexpr std::array<std::string_view, 3> kExportFormatNames = {"csv", "excel", "markdown"};

struct ExportChoice {
  std::vector<std::uint64_t> columns;  // 0-based cell positions, in any order, repeats allowed
  bool header = false;                 // whether the header record goes into the output
  bool operator==(const ExportChoice&) const = default;
};

// The most bytes of a text handed to the page or the clipboard (30 MiB).
inline constexpr std::size_t kHandOutLimit = 31'457'280;

}  // namespace velisk::exports
