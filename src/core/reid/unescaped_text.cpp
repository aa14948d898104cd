#include "core/reid/unescaped_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::reid {
namespace {

// The 32 printable ASCII characters that are neither letters, digits nor the space.
constexpr bool is_ascii_punctuation(unsigned char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

std::size_t char_size(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

}  // namespace

UnescapedText::UnescapedText(std::string_view input, bool fold) : input_(input), text_(input) {
  const char* data = input.data();
  const std::size_t n = input.size();
  // Without a backslash, the plain copy is the input itself.
  if (!fold && std::memchr(data, '\\', n) == nullptr) return;

  owned_ = mapping::MemoryBlock(n, false);  // room enough, but where a folding is longer
  char* buf = static_cast<char*>(owned_.data());
  std::size_t out = 0;
  auto room = [&](std::size_t more) {
    if (out + more <= owned_.size()) return;
    mapping::MemoryBlock bigger(std::max(owned_.size() * 2, out + more), false);
    if (out > 0) std::memcpy(bigger.data(), buf, out);
    owned_ = std::move(bigger);
    buf = static_cast<char*>(owned_.data());
  };
  std::size_t i = 0;
  while (i < n) {
    // The stretch before the next backslash or, when folding, the next
    // non-ASCII byte, in one go.
    std::size_t j = i;
    if (fold) {
      room(n - i);
      j = text::fold_ascii_run(input, i, '\\', buf + out);
    } else {
      const void* slash = std::memchr(data + i, '\\', n - i);
      j = slash ? static_cast<std::size_t>(static_cast<const char*>(slash) - data) : n;
      room(j - i);
      std::memcpy(buf + out, data + i, j - i);
    }
    out += j - i;
    i = j;
    if (i == n) break;
    const auto b = static_cast<unsigned char>(data[i]);
    if (b == '\\') {
      room(1);
      if (i + 1 < n && is_ascii_punctuation(static_cast<unsigned char>(data[i + 1]))) {
        // A run of escape pairs in one go, one record for all of them.
        room((n - i) / 2);
        const std::size_t first_out = out, first_in = i;
        do {
          buf[out++] = data[i + 1];  // punctuation folds to itself
          i += 2;
        } while (i + 1 < n && data[i] == '\\' && is_ascii_punctuation(static_cast<unsigned char>(data[i + 1])));
        add_uneven(first_out, 1, first_in, 2, out - first_out);
      } else {
        // Kept as it stands; what follows is read normally.
        buf[out++] = '\\';
        ++i;
      }
      continue;
    }
    // A character above U+007F, when folding.
    const std::size_t size = char_size(b);
    std::size_t pos = i;
    const char32_t c = text::next_char(input, pos);
    room(text::kMaxFoldedBytes);
    const text::FoldedChar folded = text::fold_char(c, buf + out);
    if (folded.length != size) add_uneven(out, folded.length, i, size);
    out += folded.length;
    i += size;
  }
  text_ = std::string_view(buf, out);
}

void UnescapedText::add_uneven(std::size_t out, std::size_t out_size, std::size_t in, std::size_t in_size,
                               std::size_t count) {
  while (count > 0) {
    if (!uneven_.empty()) {
      Uneven& last = uneven_.back();
      if (last.out_size == out_size && last.in_size == in_size && last.count < UINT32_MAX &&
          last.out + std::size_t{last.count} * out_size == out && last.in + std::size_t{last.count} * in_size == in) {
        const std::size_t more = std::min<std::size_t>(count, UINT32_MAX - last.count);
        last.count += static_cast<std::uint32_t>(more);
        out += more * out_size;
        in += more * in_size;
        count -= more;
        continue;
      }
    }
    uneven_.push_back({out, in, 0, static_cast<std::uint8_t>(out_size), static_cast<std::uint8_t>(in_size)});
  }
}

SourceRange UnescapedText::offset(std::size_t i) const {
  // The last uneven character at or before byte i.
  auto it =
      std::upper_bound(uneven_.begin(), uneven_.end(), i, [](std::size_t pos, const Uneven& u) { return pos < u.out; });
  std::size_t in = i;
  if (it != uneven_.begin()) {
    const Uneven& u = *std::prev(it);
    const std::size_t out_end = u.out + std::size_t{u.count} * u.out_size;
    if (i < out_end) {
      const std::size_t at = u.in + (i - u.out) / u.out_size * u.in_size;
      return {at, at + u.in_size};
    }
    in = u.in + std::size_t{u.count} * u.in_size + (i - out_end);
  }
  // Bytes line up: the whole input character that holds this byte.
  const std::size_t start =
      in < input_.size() && text::is_utf8_continuation(input_[in]) ? text::floor_char_boundary(input_, in) : in;
  const auto lead = static_cast<unsigned char>(input_[start]);
  return {start, std::min(input_.size(), start + char_size(lead))};
}

}  // namespace velisk::reid
