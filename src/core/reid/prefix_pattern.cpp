#include "core/reid/prefix_pattern.h"

#include <string>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "core/memory/thread_owned.h"
#include "core/text/unicode.h"

namespace velisk::reid {
namespace {

// White space spelt out, so that it is the White_Space set whatever the
// engine's own \s holds.
constexpr std::string_view kSeparatorSet =
    "[\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
    "_\\-.:#\xC2\xB0/]";

// A run of separators, as many as the loose search's shape says.
std::string separator_run() {
  return std::string(kSeparatorSet) + "{0," + std::to_string(kLooseSeparatorsPerRun) + "}";
}
constexpr std::string_view kDigits = "([0-9]+)";

bool is_letter_or_digit(char32_t c) { return text::is_alphabetic(c) || text::is_numeric(c); }

// One match block and JIT stack per thread, for every prefix expression.
struct MatchState {
  pcre2_match_data* data = pcre2_match_data_create(2, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_jit_stack* stack = pcre2_jit_stack_create(PCRE2_SIZE{32} * 1024, PCRE2_SIZE{1024} * 1024, nullptr);
  MatchState() {
    if (context && stack) pcre2_jit_stack_assign(context, nullptr, stack);
  }
  ~MatchState() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
  MatchState(const MatchState&) = delete;
  MatchState& operator=(const MatchState&) = delete;
};

}  // namespace

struct PrefixPattern::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

std::size_t count_letters_and_digits(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) count += is_letter_or_digit(text::next_char(text, pos));
  return count;
}

std::string loose_prefix_pattern(std::string_view lowered_prefix) {
  std::string out;
  bool in_run = false;
  for (std::size_t pos = 0; pos < lowered_prefix.size();) {
    const std::size_t at = pos;
    const char32_t c = text::next_char(lowered_prefix, pos);
    if (is_letter_or_digit(c)) {
      out.append(lowered_prefix.substr(at, pos - at));
      in_run = false;
    } else if (!in_run) {
      out.append(separator_run());
      in_run = true;
    }
  }
  if (!in_run) out.append(separator_run());
  out.append(kDigits);
  return out;
}

std::string strict_prefix_pattern(std::string_view prefix) {
  std::string out;
  for (char ch : prefix) {
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = b >= 0x80 || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
    // A backslash before any other ASCII character makes it a literal, and
    // a control character is matched as itself either way.
    if (!plain && b >= 0x20) out.push_back('\\');
    out.push_back(ch);
  }
  out.append(kDigits);
  return out;
}

std::optional<PrefixPattern> PrefixPattern::compile(std::string_view pattern) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  auto code = std::make_shared<Code>();
  code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP, &err,
                             &offset, nullptr);
  if (!code->code) return std::nullopt;
  // Without the JIT the interpreter serves: same matches, only slower.
  pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE);
  return PrefixPattern(std::move(code));
}

std::optional<PrefixMatch> PrefixPattern::find(std::string_view text, std::size_t from) const {
  static memory::ThreadOwned<MatchState> owned;
  MatchState& state = owned.get();
  if (!state.data || !state.context) return std::nullopt;
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                             PCRE2_NO_UTF_CHECK, state.data, state.context);
  if (rc < 2) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(state.data);
  return PrefixMatch{ov[0], ov[1], ov[2]};
}

}  // namespace velisk::reid
