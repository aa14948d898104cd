#pragma once
// A separator setting read off the front of a fuzz input, so that one target
// reaches every way of cutting a record.
#include <string_view>

#include "core/config/settings.h"
#include "fuzz_check.h"

namespace velisk::fuzz {

// Low three bits: the kind, in the order of config::Separator. A custom text
// or a list of positions follows as a count byte and that many bytes.
inline config::Separator take_separator(std::uint8_t kind, std::string_view& text) {
  switch (kind & 7u) {
    case 0: return config::SepAuto{};
    case 1: return config::SepTab{};
    case 2: return config::SepSemicolon{};
    case 3: return config::SepComma{};
    case 4: return config::SepPipe{};
    case 5: return config::SepSpaces{take_byte(text) % 8u};
    case 6: {
      const std::size_t n = std::min<std::size_t>(take_byte(text) % 4u, text.size());
      config::SepCustom custom{std::string(text.substr(0, n))};
      text.remove_prefix(n);
      return custom;
    }
    default: {
      config::SepFixed fixed;
      for (std::size_t n = take_byte(text) % 8u; n > 0 && !text.empty(); --n)
        fixed.positions.push_back(take_byte(text));
      return fixed;
    }
  }
}

}  // namespace velisk::fuzz
