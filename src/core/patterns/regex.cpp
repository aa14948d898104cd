/*
 * Compiles a pattern into two JIT-compiled PCRE2 programs, one that searches freely and one that
 * matches only at the offset it is given, and runs either over a range of a text. Both kinds of
 * run go through one function, which borrows the calling thread's match state and turns the
 * engine's answer into a span, an empty optional or an error. The compiled programs are only read
 * while matching; what a match writes stays with its thread.
 */
#include "core/patterns/regex.h"
#include "core/memory/thread_owned.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace velisk::patterns {
namespace {

std::string error_text(int code) {
  PCRE2_UCHAR buf[256];
  const int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return "erreur " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// One match-data block, match context and JIT stack per thread, shared by
// every pattern: the patterns here have no capture groups that are read.
struct ThreadMatchState {
  pcre2_match_data* data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  ThreadMatchState() {
    data = pcre2_match_data_create(4, nullptr);
    context = pcre2_match_context_create(nullptr);
    // The stack starts at 32 KiB and may grow to 4 MiB; a match that needs more fails with an
    // error.
    stack = pcre2_jit_stack_create(PCRE2_SIZE{32} * 1024, PCRE2_SIZE{4} * 1024 * 1024, nullptr);
    if (context && stack) pcre2_jit_stack_assign(context, nullptr, stack);
  }
  ~ThreadMatchState() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
  ThreadMatchState(const ThreadMatchState&) = delete;
  ThreadMatchState& operator=(const ThreadMatchState&) = delete;
};

ThreadMatchState& thread_state() {
  static memory::ThreadOwned<ThreadMatchState> state;
  return state.get();
}

}  // namespace

struct Regex::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

Result<Regex, RegexError> Regex::compile(std::string_view pattern) {
  std::shared_ptr<Code> forms[2];
  for (int i = 0; i < 2; ++i) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    // Anchoring is compiled in because PCRE2 leaves its JIT code for the interpreter when
    // PCRE2_ANCHORED is passed at match time.
    const std::uint32_t options = PCRE2_UTF | PCRE2_UCP | (i == 1 ? PCRE2_ANCHORED : 0u);
    auto c = std::make_shared<Code>();
    c->code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err, &offset, nullptr);
    if (!c->code) return Err(RegexError{err, error_text(err) + " (position " + std::to_string(offset) + ")"});
    if (const int rc = pcre2_jit_compile(c->code, PCRE2_JIT_COMPLETE); rc != 0)
      return Err(RegexError{rc, error_text(rc)});
    forms[i] = std::move(c);
  }
  return Regex(std::move(forms[0]), std::move(forms[1]));
}

Result<std::optional<Span>, RegexError> Regex::run(const Code& code, std::string_view text, std::size_t start,
                                                   std::size_t end) {
  ThreadMatchState& st = thread_state();
  if (!st.data || !st.context || !st.stack)
    return Err(RegexError{PCRE2_ERROR_NOMEMORY, error_text(PCRE2_ERROR_NOMEMORY)});
  // The subject runs from the text's first byte to `end`: a look-behind at `start` still sees what
  // precedes it, while a look-ahead sees nothing past `end`. Without the UTF check, the text must
  // be valid UTF-8 and `start` a character boundary.
  const int rc = pcre2_match(code.code, reinterpret_cast<PCRE2_SPTR>(text.data()), end, start, PCRE2_NO_UTF_CHECK,
                             st.data, st.context);
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<Span>{};
  // Every other negative answer (match limit, depth limit, JIT stack, memory)
  // is a failure: reading it as "no match" would leave an identifier in place.
  if (rc < 0) return Err(RegexError{rc, error_text(rc)});
  // The offsets count from the start of the text, not from `start`, and are copied out before this
  // thread's next match overwrites them.
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(st.data);
  return std::optional<Span>{Span{ov[0], ov[1]}};
}

Result<std::optional<Span>, RegexError> Regex::find(std::string_view text, std::size_t start, std::size_t end) const {
  return run(*free_, text, start, end);
}

Result<std::optional<Span>, RegexError> Regex::match_at(std::string_view text, std::size_t start,
                                                        std::size_t end) const {
  return run(*anchored_, text, start, end);
}

}  // namespace velisk::patterns
