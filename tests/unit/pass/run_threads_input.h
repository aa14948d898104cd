/*
 * Turns any byte string into one run of the pass: read_input takes the leading bytes, looks at
 * what follows to tell JSON from text, and has settings_of build the rules with two modes from
 * mode_of. Every input decodes to something, since missing bytes read as 0.
 */
#pragma once
// How the thread differential's fuzz target reads an input: three bytes pick
// the settings and the cut, the rest is the document (JSON when it opens
// with `[` or `{`). Kept here so that a unit test can run what the fuzz
// target found, with the same settings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/config/settings.h"

namespace velisk::threads_input {

// The low three bits pick the mode, and bit 3 matters only to the random one: 2 gives digits, 10
// (also 2 modulo 8) gives letters.
inline config::Mode mode_of(std::uint8_t b) {
  switch (b % 8) {
    case 0: return config::ModeNumbering{"CLI_", 1};
    case 1: return config::ModeNumbering{"N_", 5};
    case 2: return config::ModeRandom{b & 8 ? config::Charset::letters : config::Charset::digits};
    case 3: return config::ModeFakeMac{};
    case 4: return config::ModeFakeIp{};
    case 5: return config::ModeMask{"*"};
    case 6: return config::ModeFixed{"X"};
    default: return config::ModeDelete{};
  }
}

// The second rule's mode starts at bit 3 of modes: 17 gives N_ numbering from 5 to the first rule,
// and 17 >> 3 = 2 gives random digits to the second.
inline config::AnonConfig settings_of(std::uint8_t options, std::uint8_t modes, bool json) {
  config::AnonConfig c;
  if (json) {
    c.json_rules = {{"[].nom", mode_of(modes)}, {"[].ip", mode_of(modes >> 3)}};
  } else {
    static const config::Separator kSeparators[] = {config::SepSemicolon{}, config::SepComma{}, config::SepTab{},
                                                    config::SepAuto{}};
    c.split = config::SplitConfig{kSeparators[(options >> 2) & 3], (options & 16) != 0, 0, (options & 32) != 0};
    c.columns = {{0, std::nullopt, mode_of(modes)}, {2, std::nullopt, mode_of(modes >> 3)}};
  }
  c.global_values = (options & 64) != 0;
  if (options & 128) {
    c.words = {{"Marie", "PRENOM"}};
    for (config::PatternKind kind :
         {config::PatternKind::email, config::PatternKind::phoneFr, config::PatternKind::iban, config::PatternKind::nir,
          config::PatternKind::mac, config::PatternKind::ip})
      c.patterns.push_back({kind, true, "", 1});
  }
  return c;
}

struct Input {
  config::AnonConfig config;
  bool json = false;
  std::size_t threads = 2;
  std::uint64_t chunk_bytes = 1;
  // A view into the caller's text, which has to outlive the Input.
  std::string_view document;
};

inline Input read_input(std::string_view text) {
  const auto take = [&text]() -> std::uint8_t {
    if (text.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(text.front());
    text.remove_prefix(1);
    return b;
  };
  const std::uint8_t options = take();
  const std::uint8_t modes = take();
  const std::uint8_t cut = take();
  Input in;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  in.json = first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
  in.config = settings_of(options, modes, in.json);
  in.threads = 2 + options % 3;
  // The sum is taken as int, so a cut of 255 gives 256 instead of wrapping, and a chunk is never 0
  // bytes.
  in.chunk_bytes = 1 + cut;
  in.document = text;
  return in;
}

}  // namespace velisk::threads_input
