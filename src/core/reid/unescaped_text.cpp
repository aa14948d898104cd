#include "core/reid/unescaped_text.h"

#include <algorithm>
#include <cstring>

#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "core/util/to_lower.h"

namespace velisk::reid {
namespace {

// The 32 printable ASCII characters that are neither letters, digits nor the space.
constexpr bool is_ascii_punctuation(unsigned char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

std::size_t char_size(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

UnescapedText::UnescapedText(std::string_view input, bool lower) : input_(input), text_(input) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t n = input.size();
  // Without a backslash, the plain copy is the input itself.
  if (!lower && std::memchr(input.data(), '\\', n) == nullptr) return;

  owned_.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    // A stretch of ASCII other than the backslash, in one go.
    std::size_t j = i;
    while (j < n && bytes[j] < 0x80 && bytes[j] != '\\') ++j;
    if (j > i) {
      const std::size_t at = owned_.size();
      owned_.append(input.data() + i, j - i);
      if (lower) {
        char* p = owned_.data() + at;
        for (std::size_t k = 0; k < j - i; ++k)
          p[k] = static_cast<char>(p[k] + ((p[k] >= 'A' && p[k] <= 'Z') ? 32 : 0));
      }
      i = j;
      if (i == n) break;
    }
    if (bytes[i] == '\\') {
      if (i + 1 < n && is_ascii_punctuation(bytes[i + 1])) {
        add_uneven(owned_.size(), 1, i, 2);
        owned_.push_back(static_cast<char>(bytes[i + 1]));
        i += 2;
      } else {
        // Kept as it stands; what follows is read normally.
        owned_.push_back('\\');
        ++i;
      }
      continue;
    }
    const std::size_t size = char_size(bytes[i]);
    if (!lower) {
      owned_.append(input.data() + i, size);
      i += size;
      continue;
    }
    std::size_t pos = i;
    const char32_t c = text::next_char(input, pos);
    if (c <= 0xBF) {
      owned_.append(input.data() + i, size);
    } else {
      const std::size_t at = owned_.size();
      util::append_lower(owned_, c);
      if (owned_.size() - at != size) add_uneven(at, owned_.size() - at, i, size);
    }
    i += size;
  }
  text_ = owned_;
}

void UnescapedText::add_uneven(std::size_t out, std::size_t out_size, std::size_t in, std::size_t in_size) {
  uneven_.push_back({out, out_size, in, in_size});
}

SourceRange UnescapedText::offset(std::size_t i) const {
  // The last uneven character at or before byte i.
  auto it = std::upper_bound(uneven_.begin(), uneven_.end(), i,
                             [](std::size_t pos, const Uneven& u) { return pos < u.out; });
  std::size_t in = i;
  if (it != uneven_.begin()) {
    const Uneven& u = *std::prev(it);
    if (i < u.out + u.out_size) return {u.in, u.in + u.in_size};
    in = u.in + u.in_size + (i - u.out - u.out_size);
  }
  // Bytes line up: the whole input character that holds this byte.
  const std::size_t start = text::floor_char_boundary(input_, in);
  const auto lead = static_cast<unsigned char>(input_[start]);
  return {start, std::min(input_.size(), start + char_size(lead))};
}

}  // namespace velisk::reid
