#include "core/search/literal_automaton.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/memory/huge_pages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisk::search {
namespace {

// Below this many bytes per stretch, interleaving costs more than it saves;
// eight stretches only pay on longer texts.
constexpr std::size_t kMinStretch = 16;
constexpr std::size_t kMinStretchOfEight = 64;

// Tables smaller than this are faulted in by the thread that fills them.
constexpr std::size_t kTouchFrom = std::size_t{8} << 20;

constexpr const char* kNoMemory = "mémoire insuffisante";
constexpr const char* kTooLarge = "liste trop grande pour la recherche";

}  // namespace

class AutomatonBuilder {
 public:
  AutomatonBuilder(std::span<const std::string_view> patterns, const AutomatonLimits& limits)
      : patterns_(patterns),
        max_states_(std::min<std::uint64_t>(limits.max_states, UINT32_MAX - 1)),
        row_budget_(limits.row_bytes),
        live_(limits.live),
        touch_(limits.touch) {}

  Result<LiteralAutomaton, AutomatonError> run() {
    try {
      if (patterns_.size() >= UINT32_MAX) return Err{AutomatonError{kTooLarge}};
      const Err<AutomatonError> cancelled{AutomatonError{{}, true}};
      sort_patterns();
      assign_classes();
      if (!go_on()) return cancelled;
      if (!build_trie()) return cancelled_ ? cancelled : Err{AutomatonError{kTooLarge}};
      if (!go_on()) return cancelled;
      link_failures();
      if (!go_on()) return cancelled;
      choose_dense();
      list_deep_edges();
      if (!go_on()) return cancelled;
      if (!number_states()) return Err{AutomatonError{kTooLarge}};
      if (!go_on()) return cancelled;
      if (!fill_transitions()) return cancelled;
      fill_outputs();
      list_start_bytes();
      return std::move(a_);
    } catch (const std::bad_alloc&) {
      return Err{AutomatonError{kNoMemory}};
    } catch (const std::length_error&) {
      return Err{AutomatonError{kNoMemory}};
    }
  }

 private:
  static constexpr std::uint32_t kNone = LiteralAutomaton::kNone;

  struct Node {
    std::uint32_t lo = 0;       // the sorted patterns that begin with this node's path:
    std::uint32_t hi = 0;       // [lo, hi) of order_
    std::uint32_t own_end = 0;  // [lo, own_end): those that end here
    std::uint32_t depth = 0;
    std::uint32_t first_child = 0;  // children are consecutive, by ascending class
    std::uint32_t child_count = 0;
    std::uint32_t fail = 0;
    std::uint32_t dict = kNone;  // nearest node on the failure chain that ends patterns
    std::uint32_t id = 0;
    std::uint32_t output_index = 0;  // of a deep state with output
    std::size_t edge_first = 0;      // a deep state's edge classes in edge_classes_
    std::uint32_t edge_count = 0;
    std::uint8_t cls = 0;  // class of the byte that leads here
    bool dense = false;
    bool output = false;  // ends patterns itself or through `dict`
    bool own() const { return own_end > lo; }
  };

  // Room for `count` elements, with the kernel told that a large table may be
  // backed by huge pages: a scan reads it at random, and on a virtual machine a
  // miss in the address translation costs as much as the miss in the cache.
  // A table `filled` to its end at once is faulted in ahead.
  template <class T>
  void reserve_table(std::vector<T>& v, std::size_t count, bool filled) {
    v.reserve(count);
    memory::advise_huge_pages(v.data(), count * sizeof(T));
    if (filled && touch_ && count * sizeof(T) >= kTouchFrom) touch_(v.data(), count * sizeof(T));
  }

  // The nodes' room is reserved for one node a pattern byte, far more than
  // a list sharing its prefixes needs: it is faulted in a stretch at a time,
  // ahead of the nodes that fill it.
  void touch_nodes_ahead() {
    constexpr std::size_t kStretch = std::size_t{64} << 20;
    const std::size_t room = nodes_.capacity() * sizeof(Node);
    if (!touch_ || room < kTouchFrom || touched_ >= room) return;
    if (nodes_.size() * sizeof(Node) + kStretch / 2 < touched_) return;
    const std::size_t to = std::min(room, touched_ + kStretch);
    touch_(reinterpret_cast<unsigned char*>(nodes_.data()) + touched_, to - touched_);
    touched_ = to;
  }

  // False once the liveness said stop.
  bool go_on() {
    cancelled_ = cancelled_ || (live_ != nullptr && !live_->alive(0));
    return !cancelled_;
  }
  bool go_on_at(std::uint32_t u) { return (u & 0xFFFF) != 0 || go_on(); }

  std::string_view pattern_at(std::uint32_t k) const {
    return std::string_view(sorted_).substr(sorted_starts_[k], sorted_starts_[k + 1] - sorted_starts_[k]);
  }

  void sort_patterns() {
    order_.reserve(patterns_.size());
    for (std::uint32_t i = 0; i < patterns_.size(); ++i)
      if (!patterns_[i].empty()) order_.push_back(i);
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
      const int c = patterns_[a].compare(patterns_[b]);
      return c != 0 ? c < 0 : a < b;
    });
    // One copy in sorted order: the trie is built level by level, each level
    // one pass through the patterns in this order.
    std::size_t bytes = 0;
    for (std::uint32_t i : order_) bytes += patterns_[i].size();
    sorted_.reserve(bytes);
    sorted_starts_.reserve(order_.size() + 1);
    for (std::uint32_t i : order_) {
      sorted_starts_.push_back(sorted_.size());
      sorted_.append(patterns_[i]);
    }
    sorted_starts_.push_back(sorted_.size());
  }

  // Classes in byte order, so that children sorted by byte are sorted by class.
  void assign_classes() {
    std::array<bool, 256> used{};
    for (std::uint32_t i : order_)
      for (char ch : patterns_[i]) used[static_cast<unsigned char>(ch)] = true;
    unsigned count = 0;
    for (unsigned b = 0; b < 256; ++b) count += used[b];
    // Class 0 is for bytes that no pattern holds, when there are any.
    unsigned next = count < 256 ? 1 : 0;
    for (unsigned b = 0; b < 256; ++b) a_.classes_[b] = used[b] ? static_cast<std::uint8_t>(next++) : 0;
    while ((1u << a_.shift_) < next) ++a_.shift_;
  }

  // Breadth first, so that a node's children are consecutive and every node
  // comes after the shorter ones its failure link may name.
  bool build_trie() {
    // At most one node per pattern byte: reserved once, so that the nodes are
    // never copied while they grow.
    // Huge pages: the nodes of a long list take hundreds of MiB, and faulting
    // them in 4 KiB at a time costs more than building them.
    reserve_table(nodes_, std::min<std::uint64_t>(sorted_.size() + 1, max_states_), false);
    touch_nodes_ahead();
    nodes_.push_back(Node{0, static_cast<std::uint32_t>(order_.size())});
    for (std::uint32_t u = 0; u < nodes_.size(); ++u) {
      if (!go_on_at(u)) return false;
      touch_nodes_ahead();
      const std::uint32_t lo = nodes_[u].lo, hi = nodes_[u].hi, d = nodes_[u].depth;
      std::uint32_t k = lo;
      while (k < hi && pattern_at(k).size() == d) ++k;  // the shorter sort first
      nodes_[u].own_end = k;
      nodes_[u].first_child = static_cast<std::uint32_t>(nodes_.size());
      if (k < hi) a_.max_depth_ = std::max(a_.max_depth_, d + 1);
      while (k < hi) {
        const char b = pattern_at(k)[d];
        std::uint32_t j = k + 1;
        while (j < hi && pattern_at(j)[d] == b) ++j;
        if (nodes_.size() + 1 > max_states_) return false;
        Node child;
        child.lo = k;
        child.hi = j;
        child.depth = d + 1;
        child.cls = a_.classes_[static_cast<unsigned char>(b)];
        nodes_.push_back(child);
        k = j;
      }
      nodes_[u].child_count = static_cast<std::uint32_t>(nodes_.size()) - nodes_[u].first_child;
    }
    return true;
  }

  std::uint32_t child(std::uint32_t u, std::uint8_t c) const {
    const Node& n = nodes_[u];
    std::uint32_t lo = n.first_child, hi = n.first_child + n.child_count;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (nodes_[mid].cls < c)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < n.first_child + n.child_count && nodes_[lo].cls == c ? lo : kNone;
  }

  void link_failures() {
    for (std::uint32_t u = 0; u < nodes_.size(); ++u) {
      const Node& n = nodes_[u];
      for (std::uint32_t v = n.first_child; v < n.first_child + n.child_count; ++v) {
        std::uint32_t fail = 0;
        if (u != 0) {
          for (std::uint32_t f = n.fail;; f = nodes_[f].fail) {
            const std::uint32_t c = child(f, nodes_[v].cls);
            if (c != kNone) {
              fail = c;
              break;
            }
            if (f == 0) break;
          }
        }
        Node& m = nodes_[v];
        m.fail = fail;
        m.dict = nodes_[fail].own() ? fail : nodes_[fail].dict;
        m.output = m.own() || nodes_[fail].output;
      }
    }
  }

  // Breadth first within the budget; the root always.
  void choose_dense() {
    const std::uint64_t row_bytes = (std::uint64_t{1} << a_.shift_) * sizeof(std::uint32_t);
    const std::uint64_t rows = std::max<std::uint64_t>(1, row_budget_ / row_bytes);
    for (std::size_t u = 0; u < nodes_.size(); ++u) nodes_[u].dense = u < rows;
  }

  // The classes on which a deep state leaves for another deep state: its own
  // children, and those of the deep states on its failure chain before the
  // first shallow one, whose row answers every other class.
  void list_deep_edges() {
    reserve_table(edge_classes_, 2 * nodes_.size(), false);  // a guess that most lists fit
    for (Node& n : nodes_) {
      if (n.dense) continue;
      const Node& f = nodes_[n.fail];
      const std::size_t first = edge_classes_.size();
      std::uint32_t c = n.first_child;
      const std::uint32_t c_end = n.first_child + n.child_count;
      std::size_t e = f.dense ? 0 : f.edge_first;
      const std::size_t e_end = f.dense ? 0 : f.edge_first + f.edge_count;
      while (c < c_end || e < e_end) {
        if (e == e_end || (c < c_end && nodes_[c].cls <= edge_classes_[e])) {
          if (e < e_end && nodes_[c].cls == edge_classes_[e]) ++e;
          edge_classes_.push_back(nodes_[c++].cls);
        } else {
          edge_classes_.push_back(edge_classes_[e++]);
        }
      }
      n.edge_first = first;
      n.edge_count = static_cast<std::uint32_t>(edge_classes_.size() - first);
    }
  }

  // Shallow states without output, shallow with output, deep with output,
  // deep without: see the numbering in the header.
  bool number_states() {
    std::uint64_t rows[2] = {0, 0}, words[2] = {0, 0};
    for (const Node& n : nodes_) {
      if (n.dense)
        ++rows[n.output];
      else
        words[n.output] += LiteralAutomaton::block_size(n.edge_count);
    }
    const std::uint32_t shift = a_.shift_;
    const std::uint64_t dense_end = (rows[0] + rows[1]) << shift;
    if (dense_end + words[0] + words[1] >= kNone) return false;
    LiteralAutomaton& a = a_;
    a.dense_end_ = static_cast<std::uint32_t>(dense_end);
    a.output_first_ = static_cast<std::uint32_t>(rows[0] << shift);
    a.output_end_ = static_cast<std::uint32_t>(dense_end + words[1]);
    a.state_count_ = nodes_.size();
    deep_words_ = words[0] + words[1];
    std::uint64_t next_row[2] = {0, rows[0]};
    for (Node& n : nodes_)
      if (n.dense) n.id = static_cast<std::uint32_t>(next_row[n.output]++ << shift);
    // Deep states depth first: a walk down one pattern reads blocks that lie
    // one after another, where breadth first puts every step in another page.
    std::uint64_t next_word[2] = {dense_end + words[1], dense_end};
    std::uint32_t next_output = static_cast<std::uint32_t>(rows[1]);
    std::vector<std::uint32_t> stack;
    stack.push_back(0);
    while (!stack.empty()) {
      Node& n = nodes_[stack.back()];
      stack.pop_back();
      if (!n.dense) {
        n.id = static_cast<std::uint32_t>(next_word[n.output]);
        next_word[n.output] += LiteralAutomaton::block_size(n.edge_count);
        if (n.output) n.output_index = next_output++;
      }
      // Children pushed last first, so that they come out in class order.
      for (std::uint32_t c = n.first_child + n.child_count; c > n.first_child; --c) stack.push_back(c - 1);
    }
    return true;
  }

  // Every state's transitions, resolved through its failure link to states
  // filled before it. False once the liveness said stop.
  bool fill_transitions() {
    LiteralAutomaton& a = a_;
    const std::uint32_t width = 1u << a.shift_;
    reserve_table(a.dense_, a.dense_end_, true);
    a.dense_.assign(a.dense_end_, 0);
    a.dense_depths_.resize(a.dense_end_ >> a.shift_);
    reserve_table(a.deep_, deep_words_, true);
    a.deep_.resize(deep_words_);
    for (std::uint32_t u = 0; u < nodes_.size(); ++u) {
      if (!go_on_at(u)) return false;
      const Node& n = nodes_[u];
      const Node& f = nodes_[n.fail];
      if (n.dense) {
        a.dense_depths_[n.id >> a.shift_] = n.depth;
        std::uint32_t* row = a.dense_.data() + n.id;
        if (u != 0) {
          if (f.dense) {
            std::memcpy(row, a.dense_.data() + f.id, width * sizeof(std::uint32_t));
          } else {
            for (std::uint32_t c = 0; c < width; ++c) row[c] = a.step(f.id, static_cast<std::uint8_t>(c));
          }
        }
        for (std::uint32_t c = n.first_child; c < n.first_child + n.child_count; ++c) row[nodes_[c].cls] = nodes_[c].id;
        continue;
      }
      std::uint32_t* block = a.deep_.data() + (n.id - a.dense_end_);
      block[LiteralAutomaton::kFallback] = f.dense ? f.id : a.deep_[f.id - a.dense_end_];
      block[LiteralAutomaton::kEdgeCount] = n.edge_count;
      block[LiteralAutomaton::kDepth] = n.depth;
      block[LiteralAutomaton::kOutput] = n.output ? n.output_index : kNone;
      auto* keys = reinterpret_cast<std::uint8_t*>(block + LiteralAutomaton::kHeader);
      std::uint32_t* targets = block + LiteralAutomaton::kHeader + (n.edge_count + 3) / 4;
      std::uint32_t c = n.first_child;
      for (std::uint32_t k = 0; k < n.edge_count; ++k) {
        const std::uint8_t cls = edge_classes_[n.edge_first + k];
        keys[k] = cls;
        if (c < n.first_child + n.child_count && nodes_[c].cls == cls) {
          targets[k] = nodes_[c++].id;
        } else {
          targets[k] = a.deep_step(f.id, cls);  // an edge of the deep failure state
        }
      }
    }
    return true;
  }

  void fill_outputs() {
    LiteralAutomaton& a = a_;
    std::size_t count = 0;
    for (const Node& n : nodes_) count += n.output;
    reserve_table(a.outputs_, count, true);
    a.outputs_.resize(count);
    reserve_table(a.output_patterns_, order_.size(), true);
    for (const Node& n : nodes_) {
      if (!n.output) continue;
      LiteralAutomaton::OutputState& o = a.outputs_[a.output_index(n.id)];
      o.depth = n.depth;
      o.first = static_cast<std::uint32_t>(a.output_patterns_.size());
      o.count = n.own_end - n.lo;
      for (std::uint32_t k = n.lo; k < n.own_end; ++k) a.output_patterns_.push_back(order_[k]);
      o.next = n.dict == kNone ? kNone : a.output_index(nodes_[n.dict].id);
    }
    for (LiteralAutomaton::OutputState& o : a.outputs_) {
      const LiteralAutomaton::OutputState& longest = o.count != 0 ? o : a.outputs_[o.next];
      o.longest_depth = longest.depth;
      o.longest_pattern = a.output_patterns_[longest.first];
    }
  }

  void list_start_bytes() {
    LiteralAutomaton& a = a_;
    std::uint32_t count = 0;
    for (unsigned b = 0; b < 256; ++b) {
      if (a.dense_[a.classes_[b]] == 0) continue;
      a.starts_[b] = true;
      if (count < a.start_bytes_.size()) a.start_bytes_[count] = static_cast<std::uint8_t>(b);
      ++count;
    }
    a.start_count_ = count <= a.start_bytes_.size() ? count : 0;

    std::uint32_t pairs = 0;
    for (std::uint32_t k : order_) {
      const std::string_view p = patterns_[k];
      if (p.size() < 2) return;  // a pattern of one byte: no pair filter
      const auto first = static_cast<std::uint8_t>(p[0]), second = static_cast<std::uint8_t>(p[1]);
      bool known = false;
      for (std::uint32_t j = 0; j < std::min<std::uint32_t>(pairs, 4); ++j)
        known = known || (a.pair_first_[j] == first && a.pair_second_[j] == second);
      if (known) continue;
      if (pairs < 4) {
        a.pair_first_[pairs] = first;
        a.pair_second_[pairs] = second;
      }
      ++pairs;
    }
    a.pair_count_ = a.start_count_ != 0 && pairs <= 4 ? pairs : 0;
  }

  std::span<const std::string_view> patterns_;
  std::uint64_t max_states_;
  std::uint64_t row_budget_;
  Liveness* live_;
  std::function<void(void*, std::size_t)> touch_;
  std::size_t touched_ = 0;  // bytes of the nodes' room faulted in
  bool cancelled_ = false;
  std::vector<std::uint32_t> order_;
  std::string sorted_;  // the non-empty patterns in order_, one after another
  std::vector<std::size_t> sorted_starts_;
  std::vector<Node> nodes_;
  std::vector<std::uint8_t> edge_classes_;
  std::uint64_t deep_words_ = 0;
  LiteralAutomaton a_;
};

Result<LiteralAutomaton, AutomatonError> LiteralAutomaton::build(std::span<const std::string_view> patterns,
                                                                 const AutomatonLimits& limits) {
  return AutomatonBuilder(patterns, limits).run();
}

Result<LiteralAutomaton, AutomatonError> LiteralAutomaton::build(const std::vector<std::string>& patterns,
                                                                 const AutomatonLimits& limits) {
  std::vector<std::string_view> views;
  try {
    views.assign(patterns.begin(), patterns.end());
  } catch (const std::bad_alloc&) {
    return Err{AutomatonError{kNoMemory}};
  }
  return build(views, limits);
}

std::size_t LiteralAutomaton::memory_bytes() const {
  return (dense_.size() + dense_depths_.size() + deep_.size() + output_patterns_.size()) * sizeof(std::uint32_t) +
         outputs_.size() * sizeof(OutputState);
}

template <std::size_t kStretches, class Emit>
bool LiteralAutomaton::scan_stretches(std::string_view text, Emit& emit) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t stretch = n / kStretches;
  // The tables in locals and the states in registers: an emitted match may
  // write anywhere, as far as the compiler knows.
  const std::uint32_t* const dense = dense_.data();
  const std::uint8_t* const classes = classes_.data();
  const std::uint32_t dense_end = dense_end_;
  const std::uint32_t output_first = output_first_;
  const std::uint32_t output_span = output_end_ - output_first_;
  std::array<std::uint32_t, kStretches> s{};
  for (std::size_t i = 0; i < stretch; ++i) {
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kStretches; ++k) {
      const std::uint8_t c = classes[bytes[k * stretch + i]];
      s[k] = s[k] < dense_end ? dense[s[k] + c] : deep_step(s[k], c);
      if (s[k] - output_first < output_span) [[unlikely]]
        report(s[k], k * stretch + i + 1, 0, emit);
    }
  }
  std::uint32_t last = s[kStretches - 1];
  for (std::size_t pos = kStretches * stretch; pos < n; ++pos) {
    last = step(last, classes_[bytes[pos]]);
    if (has_output(last)) [[unlikely]]
      report(last, pos + 1, 0, emit);
  }
  // Every stretch but the first started from the root, blind to what came
  // before it. The stretch before carries on past the boundary with its true
  // state and reports what starts before the boundary, until its state is
  // no deeper than the distance covered: from there on both agree. A carry
  // that reaches the next boundary first leaves that stretch's end state in
  // doubt: the caller scans the text again in one piece.
  for (std::size_t k = 1; k < kStretches; ++k) {
    const std::size_t boundary = k * stretch;
    const std::size_t limit = k + 1 < kStretches ? boundary + stretch : n;
    std::uint32_t t = s[k - 1];
    std::size_t pos = boundary;
    for (; pos < limit && depth(t) > pos - boundary; ++pos) {
      t = step(t, classes_[bytes[pos]]);
      if (has_output(t)) report(t, pos + 1, pos + 1 - boundary, emit);
    }
    if (pos == limit && limit < n && depth(t) > pos - boundary) return false;
  }
  return true;
}

void LiteralAutomaton::find_all(std::string_view text, std::vector<LiteralMatch>& out) const {
  auto emit = [&out](const LiteralMatch& m) { out.push_back(m); };
  const std::size_t before = out.size();
  bool done = false;
  if (text.size() >= 8 * kMinStretchOfEight)
    done = scan_stretches<8>(text, emit);
  else if (text.size() >= 4 * kMinStretch)
    done = scan_stretches<4>(text, emit);
  if (done) return;
  out.resize(before);
  for_each_match(text, emit);
}

std::size_t LiteralAutomaton::next_start(const unsigned char* bytes, std::size_t i, std::size_t n) const {
  if (pair_count_ != 0) {
#if defined(__SSE2__)
    __m128i first[4], second[4];
    for (std::uint32_t k = 0; k < pair_count_; ++k) {
      first[k] = _mm_set1_epi8(static_cast<char>(pair_first_[k]));
      second[k] = _mm_set1_epi8(static_cast<char>(pair_second_[k]));
    }
    for (; i + 17 <= n; i += 16) {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
      __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(v0, first[0]), _mm_cmpeq_epi8(v1, second[0]));
      for (std::uint32_t k = 1; k < pair_count_; ++k)
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(v0, first[k]), _mm_cmpeq_epi8(v1, second[k])));
      if (const int mask = _mm_movemask_epi8(hit); mask != 0)
        return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; i + 1 < n; ++i)
      for (std::uint32_t k = 0; k < pair_count_; ++k)
        if (bytes[i] == pair_first_[k] && bytes[i + 1] == pair_second_[k]) return i;
    return n;  // a last byte alone begins no pattern
  }
#if defined(__SSE2__)
  {
    __m128i wanted[8];
    for (std::uint32_t k = 0; k < start_count_; ++k) wanted[k] = _mm_set1_epi8(static_cast<char>(start_bytes_[k]));
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
      for (std::uint32_t k = 1; k < start_count_; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[k]));
      if (const int mask = _mm_movemask_epi8(hit); mask != 0)
        return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; i < n; ++i)
    if (starts_[bytes[i]]) return i;
  return n;
}

std::vector<LiteralMatch> LiteralAutomaton::find_leftmost_longest(std::string_view text) const {
  std::vector<LiteralMatch> out;
  for_each_leftmost_longest(text, [&out](const LiteralMatch& m) { out.push_back(m); });
  return out;
}

}  // namespace velisk::search
