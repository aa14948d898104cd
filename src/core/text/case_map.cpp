#include "core/text/case_map.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

namespace velisk::text {
namespace {

// Root locale "": a null locale would mean the machine's default and could
// bring Turkish or Lithuanian rules. The map is only read once made.
const UCaseMap* root_case_map() {
  static const UCaseMap* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status);
    return U_SUCCESS(status) ? map : nullptr;
  }();
  return instance;
}

// The final-sigma rule looks past case-ignorable characters to the nearest
// cased one; a character that is neither ends that look in both directions.
bool ends_casing_context(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  return !u_hasBinaryProperty(u, UCHAR_CASED) && !u_hasBinaryProperty(u, UCHAR_CASE_IGNORABLE);
}

void append_lower_piece(std::string& out, std::string_view piece) {
  const UCaseMap* map = root_case_map();
  if (map == nullptr) {  // ICU could not even make the map: keep the text rather than lose it
    out.append(piece);
    return;
  }
  const auto length = static_cast<int32_t>(piece.size());
  // Lower-case forms are rarely longer; retry with the size ICU asks for.
  std::size_t capacity = piece.size() + piece.size() / 2 + 16;
  const std::size_t base = out.size();
  for (;;) {
    out.resize(base + capacity);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucasemap_utf8ToLower(map, out.data() + base,
                                                 static_cast<int32_t>(capacity), piece.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && written >= 0 && static_cast<std::size_t>(written) > capacity) {
      capacity = static_cast<std::size_t>(written);
      continue;
    }
    if (U_FAILURE(status)) {
      // Only a lack of memory fails here: the piece stays as it was rather than vanish.
      out.resize(base);
      out.append(piece);
      return;
    }
    out.resize(base + static_cast<std::size_t>(written));
    return;
  }
}

}  // namespace

std::string lower_case(std::string_view text, std::size_t piece_bytes) {
  std::string out;
  out.reserve(text.size() + 16);
  piece_bytes = std::min(piece_bytes, kIcuPieceBytes);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = icu_piece_end(text, start, piece_bytes, ends_casing_context);
    append_lower_piece(out, text.substr(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace velisk::text
