#pragma once
// The settings records of a run and of a saved profile: plain values with the
// defaults the readers fill in for absent members.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velisk::config {

// ---- Separator: how a record is cut into cells (tag `kind`) ----

struct SepAuto {
  bool operator==(const SepAuto&) const = default;
};
struct SepTab {
  bool operator==(const SepTab&) const = default;
};
struct SepSemicolon {
  bool operator==(const SepSemicolon&) const = default;
};
struct SepComma {
  bool operator==(const SepComma&) const = default;
};
struct SepPipe {
  bool operator==(const SepPipe&) const = default;
};
// Runs of at least `min` spaces.
struct SepSpaces {
  std::uint64_t min = 0;
  bool operator==(const SepSpaces&) const = default;
};
// The given text, of any length (possibly empty).
struct SepCustom {
  std::string value{};
  bool operator==(const SepCustom&) const = default;
};
// Fixed-width columns cut at these character positions, kept as given.
struct SepFixed {
  std::vector<std::uint64_t> positions{};
  bool operator==(const SepFixed&) const = default;
};

// Alternatives in declaration order; a default-constructed one is auto.
using Separator = std::variant<SepAuto, SepTab, SepSemicolon, SepComma, SepPipe, SepSpaces, SepCustom, SepFixed>;
// The `kind` names, indexed like the alternatives of Separator.
inline constexpr std::array<std::string_view, 8> kSeparatorKinds = {"auto", "tab",    "semicolon", "comma",
                                                                    "pipe", "spaces", "custom",    "fixed"};

// ---- Mode: what happens to a column's or field's values (tag `type`) ----

enum class Charset { digits, letters, alnum };
inline constexpr std::array<std::string_view, 3> kCharsetNames = {"digits", "letters", "alnum"};

struct ModeNumbering {
  std::string text{};
  std::uint64_t start = 0;
  bool operator==(const ModeNumbering&) const = default;
};
struct ModeFakeMac {
  bool operator==(const ModeFakeMac&) const = default;
};
struct ModeFakeIp {
  bool operator==(const ModeFakeIp&) const = default;
};
struct ModeRandom {
  Charset charset = Charset::digits;
  bool operator==(const ModeRandom&) const = default;
};
struct ModeMask {
  std::string ch = "X";
  bool operator==(const ModeMask&) const = default;
};
struct ModeFixed {
  std::string value{};
  bool operator==(const ModeFixed&) const = default;
};
struct ModeClear {
  bool operator==(const ModeClear&) const = default;
};
struct ModeDelete {
  bool operator==(const ModeDelete&) const = default;
};

// Alternatives in declaration order.
using Mode =
    std::variant<ModeNumbering, ModeFakeMac, ModeFakeIp, ModeRandom, ModeMask, ModeFixed, ModeClear, ModeDelete>;
// The `type` names, indexed like the alternatives of Mode.
inline constexpr std::array<std::string_view, 8> kModeTypes = {"numbering", "fakeMac", "fakeIp", "random",
                                                               "mask",      "fixed",   "clear",  "delete"};

// ---- Rules ----

struct ColumnRule {
  std::uint64_t index = 0;            // column position, from 0
  std::optional<std::string> name{};  // header name when known; null and absent both give none
  Mode mode{};
  bool operator==(const ColumnRule&) const = default;
};

struct JsonRule {
  std::string path{};
  Mode mode{};
  bool operator==(const JsonRule&) const = default;
};

struct WordRule {
  std::string word{};
  std::string replacement{};
  bool operator==(const WordRule&) const = default;
};

enum class PatternKind { email, phoneFr, iban, nir, mac, ip };
inline constexpr std::array<std::string_view, 6> kPatternKindNames = {"email", "phoneFr", "iban", "nir", "mac", "ip"};

struct PatternRule {
  PatternKind kind = PatternKind::email;
  bool enabled = false;
  std::string text{};       // text before the number in this detection's replacements
  std::uint64_t start = 1;  // first number of those replacements
  bool operator==(const PatternRule&) const = default;
};

// ---- Outer records ----

// Defaults are those of an empty `split` object: note quotes true.
struct SplitConfig {
  Separator separator{};  // auto
  bool has_header = false;
  std::uint64_t skip_lines = 0;
  bool quotes = true;
  bool operator==(const SplitConfig&) const = default;
};

struct AnonConfig {
  // An absent `split` differs from an empty one: quotes false here.
  SplitConfig split = SplitConfig{SepAuto{}, false, 0, false};
  std::vector<ColumnRule> columns{};
  std::vector<JsonRule> json_rules{};
  bool normalize = false;
  bool global_values = false;
  std::vector<WordRule> words{};
  bool words_ignore_case = false;
  std::vector<PatternRule> patterns{};  // empty, not the page's six defaults
  bool operator==(const AnonConfig&) const = default;
};

struct Profile {
  std::string name{};
  std::uint32_t version = 1;  // stored and written back, never acted on
  AnonConfig config{};
  bool operator==(const Profile&) const = default;
};

}  // namespace velisk::config
