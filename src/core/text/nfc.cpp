#include "core/text/nfc.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

namespace velisk::text {
namespace {

const icu::Normalizer2& nfc_normalizer() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return *instance;
}

// Every character below U+0300 is unchanged by composition and combines with
// nothing below U+0300; their UTF-8 lead bytes are all below CC. Most Latin
// text passes this byte scan and never reaches ICU.
bool surely_composed(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  // A byte is at least CC when adding 0x34 to its low seven bits, or its
  // value, reaches the high bit of the byte with the high bit already set.
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kAdd = 0x3434343434343434ULL;  // 0x4C + 0x34 = 0x80
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    // For a byte b with the high bit set: (b & 7F) + 34 has bit 7 set exactly when b >= CC.
    if ((((v & kLow) + kAdd) & v & kHigh) != 0) return false;
  }
  for (; i < n; ++i) {
    if (p[i] >= 0xCC) return false;
  }
  return true;
}

// Normalisation does not look across a character that has a boundary before it.
struct CutBeforeBoundary {
  const icu::Normalizer2* normalizer;
  bool operator()(char32_t c) const { return normalizer->hasBoundaryBefore(static_cast<UChar32>(c)); }
};

// The composed text when it differs from `text`.
std::optional<std::string> compose(std::string_view text, std::size_t piece_bytes) {
  if (surely_composed(text)) return std::nullopt;
  const icu::Normalizer2& normalizer = nfc_normalizer();
  piece_bytes = std::min(piece_bytes, kIcuPieceBytes);
  std::optional<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = icu_piece_end(text, start, piece_bytes, CutBeforeBoundary{&normalizer});
    const std::string_view piece = text.substr(start, end - start);
    const icu::StringPiece icu_piece(piece.data(), static_cast<int32_t>(piece.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (!out && normalizer.isNormalizedUTF8(icu_piece, status) && U_SUCCESS(status)) {
      start = end;
      continue;
    }
    if (!out) {
      out.emplace();
      out->reserve(text.size() + 16);
      out->append(text.substr(0, start));
    }
    status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> piece_sink(&*out);
    normalizer.normalizeUTF8(0, icu_piece, piece_sink, nullptr, status);
    // Only a lack of memory fails here: keep the text as it came rather than lose part of it.
    if (U_FAILURE(status)) return std::nullopt;
    start = end;
  }
  if (out && *out == text) return std::nullopt;
  return out;
}

}  // namespace

bool nfc(std::string& text, std::size_t piece_bytes) {
  auto composed = compose(text, piece_bytes);
  if (!composed) return false;
  text = std::move(*composed);
  return true;
}

std::string nfc_copy(std::string_view text, std::size_t piece_bytes) {
  auto composed = compose(text, piece_bytes);
  return composed ? std::move(*composed) : std::string(text);
}

}  // namespace velisk::text
