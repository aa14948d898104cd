#include "core/text/utf8_avx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cstring>

#include <immintrin.h>

namespace velisk::text::detail {

bool have_avx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// Only the functions marked VELISK_AVX2 are compiled for AVX2, and they run only
// after have_avx2(); the rest of the file, and any shared inline code it uses,
// stays on the baseline instruction set.
#define VELISK_AVX2 __attribute__((target("avx2")))

namespace {

// The lookup method of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021): each pair of neighbouring bytes is classified
// by three 16-entry tables (high nibble of the first byte, its low nibble, high
// nibble of the second); a bit that survives the AND of the three names an
// error, except TWO_CONTS, which must match exactly the bytes that the lead two
// or three bytes back calls for.
constexpr char kTooShort = 1 << 0;   // lead not followed by a continuation
constexpr char kTooLong = 1 << 1;    // continuation after ASCII
constexpr char kOverlong3 = 1 << 2;  // E0 80..9F
constexpr char kTooLarge = 1 << 3;   // F4 90..BF, F5..FF
constexpr char kSurrogate = 1 << 4;  // ED A0..BF
constexpr char kOverlong2 = 1 << 5;  // C0, C1
constexpr char kTooLarge1000 = 1 << 6;
constexpr char kOverlong4 = 1 << 6;  // F0 80..8F
constexpr char kTwoConts = static_cast<char>(1 << 7);
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

#define VELISK_TABLE16(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

struct Checker {
  __m256i error;
  __m256i prev_input;
  __m256i prev_incomplete;

  VELISK_AVX2 Checker()
      : error(_mm256_setzero_si256()), prev_input(_mm256_setzero_si256()), prev_incomplete(_mm256_setzero_si256()) {}

  // The input shifted by n bytes, with the last n bytes of the previous block in front.
  template <int N>
  VELISK_AVX2 static __m256i prev(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
  }

  VELISK_AVX2 static __m256i high_nibbles(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
  }

  VELISK_AVX2 void check_block(__m256i input) {
    const __m256i prev1 = prev<1>(input, prev_input);
    const __m256i byte_1_high =
        _mm256_shuffle_epi8(VELISK_TABLE16(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                                           kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2,
                                           kTooShort, kTooShort | kOverlong3 | kSurrogate,
                                           kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
                            high_nibbles(prev1));
    const __m256i byte_1_low =
        _mm256_shuffle_epi8(VELISK_TABLE16(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                                           kCarry, kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
                                           kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                                           kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                                           kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                                           kCarry | kTooLarge | kTooLarge1000,
                                           kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                           kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000),
                            _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    const __m256i byte_2_high =
        _mm256_shuffle_epi8(VELISK_TABLE16(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                                           kTooShort,
                                           kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
                                           kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                                           kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                                           kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort,
                                           kTooShort, kTooShort, kTooShort),
                            high_nibbles(input));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);

    // Bytes two or three after a three- or four-byte lead must be continuations.
    const __m256i third = _mm256_subs_epu8(prev<2>(input, prev_input), _mm256_set1_epi8(0xE0 - 0x80));
    const __m256i fourth = _mm256_subs_epu8(prev<3>(input, prev_input), _mm256_set1_epi8(0xF0 - 0x80));
    const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(kTwoConts));
    error = _mm256_or_si256(error, _mm256_xor_si256(must_continue, special));

    // A lead in the last three bytes that the block cannot complete.
    prev_incomplete =
        _mm256_subs_epu8(input,
                         _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                          static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1)));
    prev_input = input;
  }

  VELISK_AVX2 void check_pair(__m256i a, __m256i b) {
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      // ASCII: only a sequence left open by the previous block can be wrong.
      error = _mm256_or_si256(error, prev_incomplete);
      prev_incomplete = _mm256_setzero_si256();
      prev_input = b;
      return;
    }
    check_block(a);
    check_block(b);
  }

  VELISK_AVX2 bool failed() const { return !_mm256_testz_si256(error, error); }
};

#undef VELISK_TABLE16

}  // namespace

VELISK_AVX2 bool is_valid_utf8_avx2(const unsigned char* p, std::size_t n) {
  Checker checker;
  std::size_t i = 0;
  while (i + 64 <= n) {
    checker.check_pair(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    i += 64;
    // Damaged files stop early; the test costs little every 64 KiB.
    if ((i & 0xFFFF) == 0 && checker.failed()) return false;
  }
  if (i < n) {
    // The rest, padded with zero bytes, which are ASCII.
    alignas(32) unsigned char tail[64] = {};
    std::memcpy(tail, p + i, n - i);
    checker.check_pair(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)),
                       _mm256_load_si256(reinterpret_cast<const __m256i*>(tail + 32)));
  }
  checker.error = _mm256_or_si256(checker.error, checker.prev_incomplete);
  return !checker.failed();
}

#undef VELISK_AVX2

}  // namespace velisk::text::detail

#else

namespace velisk::text::detail {
bool have_avx2() { return false; }
bool is_valid_utf8_avx2(const unsigned char*, std::size_t) { return false; }
}  // namespace velisk::text::detail

#endif
