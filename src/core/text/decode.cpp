#include "core/text/decode.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/memory/big_buffer.h"
#include "core/text/utf16.h"
#include "core/text/utf8.h"
#include "core/text/windows1252.h"

namespace velisk::text {
namespace {

constexpr std::size_t kSniffBytes = 4096;
constexpr std::size_t kFewZeros = 8;

// Whether the code units pair every surrogate: no high one without a low
// one after it, no low one alone.
bool is_well_formed_utf16(std::string_view bytes, ByteOrder order) {
  const std::size_t hi = order == ByteOrder::LittleEndian ? 1 : 0;
  bool open = false;  // a high surrogate waits for its low one
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto top = static_cast<unsigned char>(bytes[i + hi]);
    const bool high = top >= 0xD8 && top <= 0xDB;
    const bool low = top >= 0xDC && top <= 0xDF;
    if (low != open) return false;
    open = high;
  }
  return !open;
}

// UTF-16 without a mark, recognised by zero bytes on one side of the code
// units, in the first 4,096 bytes whatever the length of the file: at most
// 5 % zeros on one side and at least 40 % on the other; or, whatever the
// share, zeros on one side only (eight at least, four times as many as on
// the other) in text that is well-formed UTF-16 throughout. A text in a
// script beyond Latin has few zero bytes, those of its ASCII characters, all
// on one side; no real UTF-8 or Windows-1252 text holds a zero byte at all,
// and a stray one or two in such a text leave it to its own reading.
std::optional<ByteOrder> sniff_utf16(std::string_view bytes) {
  const std::size_t n = bytes.size();
  if (n < 4 || n % 2 != 0) return std::nullopt;
  const std::size_t l = std::min(n, kSniffBytes);
  std::size_t h = 0;  // zeros at even offsets
  std::size_t g = 0;  // zeros at odd offsets
  for (std::size_t i = 0; i < l; i += 2) {
    h += bytes[i] == '\0';
    g += bytes[i + 1] == '\0';
  }
  if (20 * h <= l / 2 && 10 * g >= 2 * l) return ByteOrder::LittleEndian;
  if (10 * h >= 2 * l && 20 * g <= l / 2) return ByteOrder::BigEndian;
  if (g >= kFewZeros && 4 * h <= g && is_well_formed_utf16(bytes, ByteOrder::LittleEndian))
    return ByteOrder::LittleEndian;
  if (h >= kFewZeros && 4 * g <= h && is_well_formed_utf16(bytes, ByteOrder::BigEndian)) return ByteOrder::BigEndian;
  return std::nullopt;
}

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

DecodedText decode_text(std::string bytes, const ByteFacts* facts) {
  const std::string_view view = bytes;
  // The mark is one whole character: the body is valid exactly when all is.
  const auto valid = [facts](std::string_view part) { return facts ? facts->valid_utf8 : is_valid_utf8(part); };

  if (view.size() >= 3 && starts_with(view, "\xEF\xBB\xBF")) {
    const std::string_view body = view.substr(3);
    if (valid(body)) {
      bytes.erase(0, 3);  // in place: no second buffer
      return {std::move(bytes), TextEncoding::utf8Bom, 0};
    }
    const Utf8Stats stats = count_utf8_stats(body);
    std::string text;
    memory::reserve_prefaulted(text, body.size() + 2 * stats.invalid);
    const std::uint64_t repaired = append_repaired_utf8(text, body);
    return {std::move(text), TextEncoding::utf8Bom, repaired};
  }

  if (view.size() >= 2) {
    if (starts_with(view, "\xFF\xFE")) {
      return {decode_utf16(view.substr(2), ByteOrder::LittleEndian), TextEncoding::utf16Le, 0};
    }
    if (starts_with(view, "\xFE\xFF")) {
      return {decode_utf16(view.substr(2), ByteOrder::BigEndian), TextEncoding::utf16Be, 0};
    }
  }

  if (const auto order = sniff_utf16(view)) {
    const TextEncoding encoding =
        *order == ByteOrder::LittleEndian ? TextEncoding::utf16LeNoBom : TextEncoding::utf16BeNoBom;
    return {decode_utf16(view, *order), encoding, 0};
  }

  if (valid(view)) return {std::move(bytes), TextEncoding::utf8, 0};

  // Few characters beyond ASCII, or many damaged sequences for each of them:
  // the file was not meant as UTF-8.
  const Utf8Stats stats = count_utf8_stats(view);
  if (stats.non_ascii < 2 || stats.non_ascii < 2 * stats.invalid) {
    return {decode_windows1252(view), TextEncoding::windows1252, 0};
  }
  std::string text;
  memory::reserve_prefaulted(text, view.size() + 2 * stats.invalid);
  const std::uint64_t repaired = append_repaired_utf8(text, view);
  return {std::move(text), TextEncoding::utf8, repaired};
}

}  // namespace velisk::text
