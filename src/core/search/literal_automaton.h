#pragma once
// One automaton over many literal byte strings (Aho–Corasick), built once and
// then run over any number of texts, each in one pass.
//
// The shallow states, where a scan spends most of its time, have a full row of
// 256 transitions; deeper states keep only the transitions that lead to other
// deep states, sorted by byte, and defer every other byte to one shallow state
// whose row already holds the answer. Failure links are resolved at build time
// that way, so each byte of a text costs one row lookup, or one short edge list
// and at most one row lookup.
//
// The automaton compares bytes exactly: callers that want case-insensitive
// matching lower-case both the patterns and the text. An empty pattern never
// matches.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/result.h"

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
};

struct AutomatonLimits {
  // States the automaton may have, its root included; the default is the
  // most its 32-bit state numbers can name.
  std::uint64_t max_states = UINT64_MAX;
};

class LiteralAutomaton {
 public:
  static Result<LiteralAutomaton, AutomatonError> build(std::span<const std::string_view> patterns,
                                                        const AutomatonLimits& limits = {});
  static Result<LiteralAutomaton, AutomatonError> build(const std::vector<std::string>& patterns,
                                                        const AutomatonLimits& limits = {});

  std::size_t pattern_count() const { return pattern_count_; }
  std::size_t state_count() const { return depths_.size(); }
  // Bytes held by the tables that a scan reads.
  std::size_t memory_bytes() const;

  // Every occurrence of every pattern, overlapping ones included, by end
  // position; at one end the longer match first, and equal patterns in the
  // order of the list. Calls on_match(const LiteralMatch&).
  template <class OnMatch>
  void for_each_match(std::string_view text, OnMatch&& on_match) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i) {
      s = step(s, bytes[i]);
      if (has_output(s)) [[unlikely]]
        report_all(s, i + 1, on_match);
    }
  }
  // The same matches appended to `out`.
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
        s = step(s, bytes[i]);
        const std::size_t pos = i + 1;
        if (has_output(s)) {
          const OutputState& o = outputs_[longest_output(s)];
          const std::size_t start = pos - o.depth;
          // A match ending here that starts no later than the best one is at
          // least as far left and longer.
          if (!have || start <= best.start) best = {output_patterns_[o.first], start, pos};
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

 private:
  friend class AutomatonBuilder;

  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct SparseState {
    std::uint32_t first_edge = 0;
    std::uint32_t edge_count = 0;
    std::uint32_t fallback = 0;  // the shallow state that answers every other byte
  };
  struct OutputState {
    std::uint32_t depth = 0;  // length of the patterns that end in this state
    std::uint32_t first = 0;  // in output_patterns_
    std::uint32_t count = 0;  // none when the state only reports through `next`
    std::uint32_t next = kNone;  // the output state of the longest shorter suffix that has one
  };

  // State numbers: shallow states are their row's offset in dense_ (a multiple
  // of 256), shallow states without output before those with output; then the
  // deep states, those with output first. States with output are thus one
  // range of numbers.
  std::uint32_t step(std::uint32_t s, unsigned char b) const {
    if (s < dense_end_) [[likely]]
      return dense_[s + b];
    return sparse_step(s, b);
  }
  std::uint32_t sparse_step(std::uint32_t s, unsigned char b) const {
    const SparseState& st = sparse_[s - dense_end_];
    const std::uint8_t* keys = edge_bytes_.data() + st.first_edge;
    for (std::uint32_t k = 0; k < st.edge_count; ++k) {
      if (keys[k] >= b) {
        if (keys[k] == b) return edge_targets_[st.first_edge + k];
        break;
      }
    }
    return dense_[st.fallback + b];
  }
  bool has_output(std::uint32_t s) const { return s - output_first_ < output_end_ - output_first_; }
  std::uint32_t output_index(std::uint32_t s) const {
    return s < dense_end_ ? (s - output_first_) >> 8 : dense_outputs_ + (s - dense_end_);
  }
  std::uint32_t compact_index(std::uint32_t s) const {
    return s < dense_end_ ? s >> 8 : dense_count_ + (s - dense_end_);
  }
  std::uint32_t depth(std::uint32_t s) const { return depths_[compact_index(s)]; }
  // The output state of the longest pattern that ends in state s.
  std::uint32_t longest_output(std::uint32_t s) const {
    const std::uint32_t i = output_index(s);
    return outputs_[i].count != 0 ? i : outputs_[i].next;
  }
  template <class OnMatch>
  void report_all(std::uint32_t s, std::size_t pos, OnMatch& on_match) const {
    for (std::uint32_t i = output_index(s); i != kNone; i = outputs_[i].next) {
      const OutputState& o = outputs_[i];
      for (std::uint32_t k = 0; k < o.count; ++k)
        on_match(static_cast<const LiteralMatch&>(
            LiteralMatch{output_patterns_[o.first + k], pos - o.depth, pos}));
    }
  }

  std::vector<std::uint32_t> dense_;
  std::vector<SparseState> sparse_;
  std::vector<std::uint8_t> edge_bytes_;
  std::vector<std::uint32_t> edge_targets_;
  std::vector<OutputState> outputs_;
  std::vector<std::uint32_t> output_patterns_;
  std::vector<std::uint32_t> depths_;  // by compact index: shallow states, then deep ones
  std::uint32_t dense_count_ = 0;
  std::uint32_t dense_end_ = 0;      // first deep state number
  std::uint32_t dense_outputs_ = 0;  // shallow states with output
  std::uint32_t output_first_ = 0;
  std::uint32_t output_end_ = 0;
  std::size_t pattern_count_ = 0;
};

}  // namespace velisk::search
