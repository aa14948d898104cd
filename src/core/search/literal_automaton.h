#pragma once
// One automaton over many literal byte strings (Aho–Corasick), built once and
// then run over any number of texts, each in one pass.
//
// Bytes are first sorted into classes: each byte that occurs in a pattern is
// a class of its own, all other bytes share one. The shallow states, where a
// scan spends most of its time, have a full row of transitions, one per
// class; as many states get one as fit a fixed memory budget, taken breadth
// first. Deeper states keep only the transitions that lead to other deep
// states, sorted, and defer every other class to one shallow state whose row
// already holds the answer. Failure links are resolved that way at build
// time, so each byte of a text costs one row lookup, or one short edge list
// and at most one row lookup.
//
// The automaton compares bytes exactly: callers that want case-insensitive
// matching lower-case both the patterns and the text. An empty pattern never
// matches.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/liveness.h"
#include "core/result.h"
#include "core/text/byte_words.h"

namespace velisk::search {

struct LiteralMatch {
  std::uint32_t pattern = 0;  // position of the pattern in the list it was built from
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  bool operator==(const LiteralMatch&) const = default;
};

// Why an automaton could not be built: the list is too large for its memory
// or for the number of states that it can hold.
struct AutomatonError {
  std::string message;
  bool cancelled = false;  // the limits' liveness said stop: no message
};

struct AutomatonLimits {
  // States the automaton may have, its root included; the default is the
  // most that its 32-bit state numbers can name.
  std::uint64_t max_states = UINT64_MAX;
  // Memory for full rows: past it, states are deep, with their short edge
  // lists, since a table much larger than the processor's caches costs more
  // in misses than its single lookups save. The root always has a row.
  std::uint64_t row_bytes = 16u << 20;
  // When set, asked between the build's steps and every few thousand states
  // (with no position): a build of millions of states heeds a cancel.
  Liveness* live = nullptr;
  // When set, faults in the build's large tables ahead of filling them, on
  // other threads: the system zeroes fresh memory page by page, and for
  // hundreds of MiB of states that is much of a build on one thread.
  std::function<void(void* data, std::size_t bytes)> touch{};
  // When set, runs task(0) … task(count - 1), each once, in any order and on
  // up to `threads` threads at once, and returns when every one has: the
  // build's long steps are cut into such tasks. Called on the building thread.
  std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)> parallel{};
  std::size_t threads = 1;
};

class LiteralAutomaton {
 public:
  static Result<LiteralAutomaton, AutomatonError> build(std::span<const std::string_view> patterns,
                                                        const AutomatonLimits& limits = {});
  static Result<LiteralAutomaton, AutomatonError> build(const std::vector<std::string>& patterns,
                                                        const AutomatonLimits& limits = {});

  std::size_t state_count() const { return state_count_; }
  // The length in bytes of the longest pattern.
  std::size_t longest_pattern() const { return max_depth_; }
  // Bytes held by the tables that a scan reads.
  std::size_t memory_bytes() const;

  // Every occurrence of every pattern, overlapping ones included, by end
  // position; at one end the longer match first, and equal patterns in the
  // order of the list. Calls on_match(const LiteralMatch&).
  template <class OnMatch>
  void for_each_match(std::string_view text, OnMatch&& on_match) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      s = step(s, classes_[bytes[i]]);
      if (has_output(s)) [[unlikely]]
        report(s, i + 1, 0, on_match);
    }
  }
  // The same matches appended to `out`, in no fixed order: a long text is
  // scanned as a few interleaved stretches, which keeps the processor busy
  // while each waits for its next transition.
  void find_all(std::string_view text, std::vector<LiteralMatch>& out) const;

  // Successive non-overlapping matches: from the scan position, the match
  // that starts first, and of those the longest (the first of equal patterns);
  // the next search starts at its end. Calls on_match(const LiteralMatch&).
  template <class OnMatch>
  void for_each_leftmost_longest(std::string_view text, OnMatch&& on_match) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t at = 0;
    while (at < n) {
      std::uint32_t s = 0;
      bool have = false;
      LiteralMatch best;
      for (std::size_t i = at; i < n; ++i) {
        // At the root with nothing pending, only a byte that begins a
        // pattern can change anything.
        if (s == 0 && !have && start_count_ != 0 && !starts_[bytes[i]]) [[unlikely]] {
          i = next_start(bytes, i + 1, n);
          if (i == n) break;
        }
        s = step(s, classes_[bytes[i]]);
        const std::size_t pos = i + 1;
        if (has_output(s)) {
          const OutputState& o = outputs_[output_index(s)];
          const std::size_t start = pos - o.longest_depth;
          // A match ending here that starts no later than the best one is at
          // least as far left and longer.
          if (!have || start <= best.start) best = {o.longest_pattern, start, pos};
          have = true;
        }
        // Settled once every match still to come must start after it.
        if (have && best.start + depth(s) < pos) break;
      }
      if (!have) return;
      on_match(static_cast<const LiteralMatch&>(best));
      at = best.end;
    }
  }
  std::vector<LiteralMatch> find_leftmost_longest(std::string_view text) const;

  // The first position at or after `i` whose byte begins a pattern, or n.
  std::size_t next_start(const unsigned char* bytes, std::size_t i, std::size_t n) const;

 private:
  friend class AutomatonBuilder;

  static constexpr std::uint32_t kNone = UINT32_MAX;

  // find_all over interleaved stretches; false when the text must be scanned
  // again in one piece.
  template <std::size_t kStretches, class Emit>
  bool scan_stretches(std::string_view text, Emit& emit) const;

  struct OutputState {
    std::uint32_t depth = 0;     // length of the patterns that end in this state
    std::uint32_t first = 0;     // in output_patterns_
    std::uint32_t count = 0;     // none when the state only reports through `next`
    std::uint32_t next = kNone;  // the output state of the longest shorter suffix that has one
    // The longest match that ends in this state, its own or through `next`,
    // kept here so that a leftmost-longest search reads one record per match.
    std::uint32_t longest_depth = 0;
    std::uint32_t longest_pattern = 0;
  };

  // State numbers: a shallow state is its row's offset in dense_, those
  // without output before those with output; a deep state is dense_end_ plus
  // the offset of its block in deep_, the blocks of states with output first.
  // States with output are thus one range of numbers.
  //
  // A deep state's block keeps in one place what a step reads: the row that
  // answers the classes without an edge, the edge count and the state's depth
  // in one word, the edge classes (ascending, four to a word), their targets.
  // A state with output has its output index in the word before its block.
  static constexpr std::uint32_t kFallback = 0, kCountDepth = 1, kHeader = 2;
  static constexpr std::uint32_t kCountBits = 9;  // up to 256 edges
  static constexpr std::uint32_t kCountMask = (1u << kCountBits) - 1;
  // The deepest a deep state may be, its depth in the bits above the count.
  static constexpr std::uint32_t kMaxDeepDepth = UINT32_MAX >> kCountBits;
  static constexpr std::uint32_t block_size(std::uint32_t edges, bool output) {
    return (output ? 1 : 0) + kHeader + (edges + 3) / 4 + edges;
  }

  std::uint32_t step(std::uint32_t s, std::uint8_t c) const {
    if (s < dense_end_) [[likely]]
      return dense_[s + c];
    return deep_step(s, c);
  }
  std::uint32_t deep_step(std::uint32_t s, std::uint8_t c) const {
    const std::uint32_t* block = deep_.data() + (s - dense_end_);
    const std::uint32_t n = block[kCountDepth] & kCountMask;
    const std::uint32_t words = (n + 3) / 4;
    // Four edge classes at a time: the lowest byte of `x` that is zero is
    // the first edge equal to c (padding past the n-th edge may match too).
    const std::uint32_t wanted = c * text::kEachByte32;
    std::uint32_t k = n;
    for (std::uint32_t w = 0; w < words; ++w) {
      const std::uint32_t x = block[kHeader + w] ^ wanted;
      const std::uint32_t zero = (x - text::kEachByte32) & ~x & text::kHighBits32;
      if (zero != 0) {
        k = std::min(n, w * 4 + first_byte(zero));
        break;
      }
    }
    // Both answers are read, so that which one holds costs no misprediction.
    const std::uint32_t fallback = dense_[block[kFallback] + c];
    const std::uint32_t edge = block[kHeader + words + (k < n ? k : 0)];
    return k < n ? edge : fallback;
  }
  // The position in memory of the lowest byte of `mask` that has its top bit set.
  static std::uint32_t first_byte(std::uint32_t mask) {
    if constexpr (std::endian::native == std::endian::little)
      return static_cast<std::uint32_t>(std::countr_zero(mask)) >> 3;
    else
      return static_cast<std::uint32_t>(std::countl_zero(mask)) >> 3;
  }
  bool has_output(std::uint32_t s) const { return s - output_first_ < output_end_ - output_first_; }
  std::uint32_t output_index(std::uint32_t s) const {
    return s < dense_end_ ? (s - output_first_) >> shift_ : deep_[s - dense_end_ - 1];
  }
  std::uint32_t depth(std::uint32_t s) const {
    return s < dense_end_ ? dense_depths_[s >> shift_] : deep_[s - dense_end_ + kCountDepth] >> kCountBits;
  }
  // The matches that end at `pos` in state s and are longer than `longer_than`.
  template <class OnMatch>
  void report(std::uint32_t s, std::size_t pos, std::size_t longer_than, OnMatch& on_match) const {
    for (std::uint32_t i = output_index(s); i != kNone; i = outputs_[i].next) {
      const OutputState& o = outputs_[i];
      if (o.depth <= longer_than) return;
      for (std::uint32_t k = 0; k < o.count; ++k)
        on_match(static_cast<const LiteralMatch&>(LiteralMatch{output_patterns_[o.first + k], pos - o.depth, pos}));
    }
  }

  std::array<std::uint8_t, 256> classes_{};
  std::uint32_t shift_ = 0;  // a row holds 1 << shift_ transitions
  std::vector<std::uint32_t> dense_;
  std::vector<std::uint32_t> dense_depths_;  // by row
  std::vector<std::uint32_t> deep_;
  std::vector<OutputState> outputs_;
  std::vector<std::uint32_t> output_patterns_;
  std::uint32_t dense_end_ = 0;  // the first deep state number
  std::uint32_t output_first_ = 0;
  std::uint32_t output_end_ = 0;
  std::uint32_t max_depth_ = 0;  // the longest pattern
  // The bytes that begin a pattern, when they are few enough for a skip to
  // them, sixteen at a time, to pay (start_count_ 0: there are more, or none).
  std::array<std::uint8_t, 8> start_bytes_{};
  std::uint32_t start_count_ = 0;
  std::array<bool, 256> starts_{};
  // Likewise the first two bytes of the patterns, when every pattern has two
  // and they form few pairs: a far rarer sight in a text than one byte.
  std::array<std::uint8_t, 4> pair_first_{};
  std::array<std::uint8_t, 4> pair_second_{};
  std::uint32_t pair_count_ = 0;
  std::size_t state_count_ = 0;
};

}  // namespace velisk::search
