#include "app/result_names.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "app/safe_write.h"
#include "core/text/case_map.h"
#include "core/text/utf8.h"

namespace velisk {
namespace {

constexpr std::string_view kNoStem = "donnees";
constexpr std::string_view kNoExtension = "txt";
constexpr std::string_view kSuffix = "_pseudonymise";

// A NUL cannot stand in a file name here: it cuts the name like a separator.
bool is_separator(char c) { return c == '\\' || c == '/' || c == '\0'; }
bool is_drive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The end of the component that starts at `from`.
std::size_t component_end(std::string_view p, std::size_t from) {
  while (from < p.size() && !is_separator(p[from])) ++from;
  return from;
}
// The end of the component after the separator at `at`, or `at` at the end.
std::size_t next_component_end(std::string_view p, std::size_t at) {
  return at < p.size() ? component_end(p, at + 1) : at;
}

// Where the drive, UNC, device or verbatim prefix ends (0 for none).
std::size_t prefix_end(std::string_view p) {
  if (is_drive(p)) return 2;
  if (p.size() < 2 || !is_separator(p[0]) || !is_separator(p[1])) return 0;
  if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_separator(p[3])) {
    const std::string_view rest = p.substr(4);
    if (p[2] == '?' && rest.size() >= 4 && rest.starts_with("UNC") && is_separator(rest[3]))
      return next_component_end(p, component_end(p, 8));  // \\?\UNC\server\share
    if (p[2] == '?' && is_drive(rest)) return 6;          // \\?\C:
    return component_end(p, 4);                           // \\?\name, \\.\device
  }
  return next_component_end(p, component_end(p, 2));  // \\server\share
}

// The last component that is a name, or nothing when the path has none.
std::string_view file_name(std::string_view path) {
  std::string_view last;
  for (std::size_t at = prefix_end(path); at < path.size();) {
    if (is_separator(path[at])) {
      ++at;
      continue;
    }
    const std::size_t end = component_end(path, at);
    const std::string_view part = path.substr(at, end - at);
    if (part != ".") last = part;
    at = end;
  }
  return last == ".." ? std::string_view{} : last;
}

// The longest prefix of `text` that fits in `room` bytes and ends on a character boundary.
std::string_view cut_to(std::string_view text, std::size_t room) {
  return room >= text.size() ? text : text.substr(0, text::floor_char_boundary(text, room));
}

// The stem and extension are cut, never the suffix or the counter, so that a
// long document name still gives a name the file system takes and that says
// what it is. The extension gives way only when it alone leaves no room for
// the stem's first character.
std::string join_name(const NameParts& parts, std::string_view counter) {
  const std::size_t fixed = kSuffix.size() + (counter.empty() ? 0 : 1 + counter.size()) + 1;
  const std::size_t room = kMaxFileNameBytes - fixed;
  const std::size_t first_char = text::ceil_char_boundary(parts.stem, 1);
  const std::string_view extension = cut_to(parts.extension, room - std::min(first_char, room));
  const std::string_view stem = cut_to(parts.stem, room - extension.size());

  std::string name;
  name.reserve(stem.size() + fixed + extension.size());
  name += stem;
  name += kSuffix;
  if (!counter.empty()) {
    name += '_';
    name += counter;
  }
  name += '.';
  name += extension;
  return name;
}

}  // namespace

NameParts name_parts(std::string_view doc_name) {
  const std::string_view name = file_name(doc_name);
  if (name.empty()) return {std::string(kNoStem), std::string(kNoExtension)};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::string(kNoExtension)};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string suggested_name(std::string_view doc_name) { return join_name(name_parts(doc_name), {}); }

std::vector<std::string> batch_file_names(std::span<const std::string_view> doc_names) {
  std::vector<std::string> names;
  names.reserve(doc_names.size());
  std::unordered_set<std::string> given;
  for (const std::string_view doc_name : doc_names) {
    const NameParts parts = name_parts(doc_name);
    std::string name = join_name(parts, {});
    std::string folded = text::fold_case(name);
    for (std::uint64_t n = 2; given.contains(folded); ++n) {
      name = join_name(parts, std::to_string(n));
      folded = text::fold_case(name);
    }
    given.insert(std::move(folded));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace velisk
