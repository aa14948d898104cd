#include "core/text/nfc.h"

#include <algorithm>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include "core/memory/big_buffer.h"
#include "core/text/byte_words.h"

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

// Normalisation does not look across a character that has a boundary before it.
struct CutBeforeBoundary {
  const icu::Normalizer2* normalizer;
  bool operator()(char32_t c) const { return normalizer->hasBoundaryBefore(static_cast<UChar32>(c)); }
};

// The composed text when it differs from `text`.
std::optional<std::string> compose(std::string_view text, std::size_t piece_bytes,
                                   std::span<const std::size_t> cuts = {}) {
  if (surely_composed(text)) return std::nullopt;
  const icu::Normalizer2& normalizer = nfc_normalizer();
  piece_bytes = std::min(piece_bytes, kIcuPieceBytes);
  std::optional<std::string> out;
  std::size_t start = 0;
  std::size_t next_cut = 0;
  while (start < text.size()) {
    while (next_cut < cuts.size() && cuts[next_cut] <= start) ++next_cut;
    const std::string_view upto = next_cut < cuts.size() ? text.substr(0, cuts[next_cut]) : text;
    const std::size_t end = icu_piece_end(upto, start, piece_bytes, CutBeforeBoundary{&normalizer});
    const std::string_view piece = text.substr(start, end - start);
    const icu::StringPiece icu_piece(piece.data(), static_cast<int32_t>(piece.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (!out && normalizer.isNormalizedUTF8(icu_piece, status) && U_SUCCESS(status)) {
      start = end;
      continue;
    }
    if (!out) {
      out.emplace();
      memory::reserve_prefaulted(*out, text.size() + 16);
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

// Every character below U+0300 is unchanged by composition and combines with
// nothing below U+0300; their UTF-8 lead bytes are all below CC. Most Latin
// text passes this byte scan and never reaches ICU.
bool surely_composed(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixty-four bytes a round: a byte is at least CC when it is its own
  // maximum with CC.
  const __m128i limit = _mm_set1_epi8(static_cast<char>(0xCC));
  const auto at_least = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return _mm_cmpeq_epi8(_mm_max_epu8(v, limit), v);
  };
  for (; i + 64 <= n; i += 64) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(at_least(i), at_least(i + 16)), _mm_or_si128(at_least(i + 32), at_least(i + 48)));
    if (_mm_movemask_epi8(any) != 0) return false;
  }
#endif
  // A byte is at least CC when adding 0x34 to its low seven bits, or its
  // value, reaches the high bit of the byte with the high bit already set.
  constexpr std::uint64_t kAdd = kEachByte * 0x34;  // 0x4C + 0x34 = 0x80
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t v = load_word(p + i);
    // For a byte b with the high bit set: (b & 7F) + 34 has bit 7 set exactly when b >= CC.
    if ((((v & kLow7Bits) + kAdd) & v & kHighBits) != 0) return false;
  }
  for (; i < n; ++i) {
    if (p[i] >= 0xCC) return false;
  }
  return true;
}

bool nfc(std::string& text, std::size_t piece_bytes) {
  auto composed = compose(text, piece_bytes);
  if (!composed) return false;
  text = std::move(*composed);
  return true;
}

bool nfc(std::string& text, std::span<const std::size_t> cuts, std::size_t piece_bytes) {
  auto composed = compose(text, piece_bytes, cuts);
  if (!composed) return false;
  text = std::move(*composed);
  return true;
}

std::string nfc_copy(std::string_view text, std::size_t piece_bytes) {
  auto composed = compose(text, piece_bytes);
  return composed ? std::move(*composed) : std::string(text);
}

}  // namespace velisk::text
