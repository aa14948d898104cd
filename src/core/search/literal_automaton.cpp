#include "core/search/literal_automaton.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace velisk::search {
namespace {

// Depth up to which states get a full row, and how many rows at most: a row
// is 1 KiB, and past a few thousand rows the table no longer stays in cache.
constexpr std::uint32_t kDenseDepth = 2;
constexpr std::uint32_t kMaxDenseRows = 4096;
// State numbers are 32-bit, shallow ones scaled by 256, and UINT32_MAX means none.
constexpr std::uint64_t kMaxNumberedStates = UINT32_MAX - std::uint64_t{kMaxDenseRows} * 256;

constexpr const char* kNoMemory = "mémoire insuffisante";
constexpr const char* kTooLarge = "liste trop grande pour la recherche";

}  // namespace

class AutomatonBuilder {
 public:
  AutomatonBuilder(std::span<const std::string_view> patterns, const AutomatonLimits& limits)
      : patterns_(patterns), max_states_(std::min(limits.max_states, kMaxNumberedStates)) {}

  Result<LiteralAutomaton, AutomatonError> run() {
    try {
      if (patterns_.size() >= UINT32_MAX) return Err{AutomatonError{kTooLarge}};
      sort_patterns();
      if (!build_trie()) return Err{AutomatonError{kTooLarge}};
      link_failures();
      number_states();
      if (!fill_transitions()) return Err{AutomatonError{kTooLarge}};
      fill_outputs();
      a_.pattern_count_ = patterns_.size();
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
    std::uint32_t first_child = 0;  // children are consecutive, by ascending byte
    std::uint32_t child_count = 0;
    std::uint32_t fail = 0;
    std::uint32_t dict = kNone;  // nearest node on the failure chain that ends patterns
    std::uint32_t id = 0;
    std::uint8_t byte = 0;
    bool dense = false;
    bool output = false;  // ends patterns itself or through `dict`
    bool own() const { return own_end > lo; }
  };

  std::string_view pattern_at(std::uint32_t k) const { return patterns_[order_[k]]; }

  void sort_patterns() {
    order_.reserve(patterns_.size());
    for (std::uint32_t i = 0; i < patterns_.size(); ++i)
      if (!patterns_[i].empty()) order_.push_back(i);
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
      const int c = patterns_[a].compare(patterns_[b]);
      return c != 0 ? c < 0 : a < b;
    });
  }

  // Breadth first, so that a node's children are consecutive and every node
  // comes after the shorter ones its failure link may name.
  bool build_trie() {
    nodes_.push_back(Node{0, static_cast<std::uint32_t>(order_.size())});
    for (std::uint32_t u = 0; u < nodes_.size(); ++u) {
      const std::uint32_t lo = nodes_[u].lo, hi = nodes_[u].hi, d = nodes_[u].depth;
      std::uint32_t k = lo;
      while (k < hi && pattern_at(k).size() == d) ++k;  // the shorter sort first
      nodes_[u].own_end = k;
      nodes_[u].first_child = static_cast<std::uint32_t>(nodes_.size());
      while (k < hi) {
        const char b = pattern_at(k)[d];
        std::uint32_t j = k + 1;
        while (j < hi && pattern_at(j)[d] == b) ++j;
        if (nodes_.size() + 1 > max_states_) return false;
        Node child;
        child.lo = k;
        child.hi = j;
        child.depth = d + 1;
        child.byte = static_cast<std::uint8_t>(b);
        nodes_.push_back(child);
        k = j;
      }
      nodes_[u].child_count = static_cast<std::uint32_t>(nodes_.size()) - nodes_[u].first_child;
    }
    return true;
  }

  std::uint32_t child(std::uint32_t u, std::uint8_t b) const {
    const Node& n = nodes_[u];
    std::uint32_t lo = n.first_child, hi = n.first_child + n.child_count;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (nodes_[mid].byte < b) lo = mid + 1;
      else hi = mid;
    }
    return lo < n.first_child + n.child_count && nodes_[lo].byte == b ? lo : kNone;
  }

  void link_failures() {
    for (std::uint32_t u = 0; u < nodes_.size(); ++u) {
      const Node& n = nodes_[u];
      for (std::uint32_t v = n.first_child; v < n.first_child + n.child_count; ++v) {
        std::uint32_t fail = 0;
        if (u != 0) {
          for (std::uint32_t f = n.fail;; f = nodes_[f].fail) {
            const std::uint32_t c = child(f, nodes_[v].byte);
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

  // Shallow states without output, shallow with output, deep with output,
  // deep without: see the numbering in the header.
  void number_states() {
    std::uint32_t rows = 0;
    for (Node& n : nodes_) {
      n.dense = n.depth < kDenseDepth || (n.depth == kDenseDepth && rows < kMaxDenseRows);
      rows += n.dense;
    }
    std::uint32_t counts[4] = {0, 0, 0, 0};
    for (const Node& n : nodes_) ++counts[group(n)];
    LiteralAutomaton& a = a_;
    a.dense_count_ = counts[0] + counts[1];
    a.dense_outputs_ = counts[1];
    a.dense_end_ = a.dense_count_ * 256;
    a.output_first_ = counts[0] * 256;
    a.output_end_ = a.dense_end_ + counts[2];
    const std::uint32_t first[4] = {0, counts[0] * 256, a.dense_end_, a.dense_end_ + counts[2]};
    std::uint32_t seen[4] = {0, 0, 0, 0};
    for (Node& n : nodes_) {
      const int g = group(n);
      n.id = first[g] + (g < 2 ? seen[g] * 256 : seen[g]);
      ++seen[g];
    }
  }
  static int group(const Node& n) { return n.dense ? (n.output ? 1 : 0) : (n.output ? 2 : 3); }

  // Every state's transitions, resolved through its failure link to states
  // built before it.
  bool fill_transitions() {
    LiteralAutomaton& a = a_;
    a.dense_.assign(std::size_t{a.dense_count_} * 256, 0);
    a.sparse_.resize(nodes_.size() - a.dense_count_);
    a.depths_.resize(nodes_.size());
    for (std::uint32_t u = 0; u < nodes_.size(); ++u) {
      const Node& n = nodes_[u];
      a.depths_[a.compact_index(n.id)] = n.depth;
      if (n.dense) {
        std::uint32_t* row = a.dense_.data() + n.id;
        if (u != 0) {
          const Node& f = nodes_[n.fail];
          if (f.dense) {
            std::memcpy(row, a.dense_.data() + f.id, 256 * sizeof(std::uint32_t));
          } else {
            for (unsigned b = 0; b < 256; ++b) row[b] = a.step(f.id, static_cast<unsigned char>(b));
          }
        }
        for (std::uint32_t c = n.first_child; c < n.first_child + n.child_count; ++c)
          row[nodes_[c].byte] = nodes_[c].id;
        continue;
      }
      const Node& f = nodes_[n.fail];
      LiteralAutomaton::SparseState& st = a.sparse_[n.id - a.dense_end_];
      const std::size_t first = a.edge_bytes_.size();
      std::uint32_t c = n.first_child;
      const std::uint32_t c_end = n.first_child + n.child_count;
      if (f.dense) {
        for (; c < c_end; ++c) add_edge(nodes_[c].byte, nodes_[c].id);
        st.fallback = f.id;
      } else {
        const LiteralAutomaton::SparseState fs = a.sparse_[f.id - a.dense_end_];
        std::uint32_t e = fs.first_edge;
        const std::uint32_t e_end = fs.first_edge + fs.edge_count;
        while (c < c_end || e < e_end) {
          if (e == e_end || (c < c_end && nodes_[c].byte <= a.edge_bytes_[e])) {
            if (e < e_end && nodes_[c].byte == a.edge_bytes_[e]) ++e;  // the own child wins
            add_edge(nodes_[c].byte, nodes_[c].id);
            ++c;
          } else {
            add_edge(a.edge_bytes_[e], a.edge_targets_[e]);
            ++e;
          }
        }
        st.fallback = fs.fallback;
      }
      if (a.edge_bytes_.size() > UINT32_MAX) return false;
      st.first_edge = static_cast<std::uint32_t>(first);
      st.edge_count = static_cast<std::uint32_t>(a.edge_bytes_.size() - first);
    }
    return true;
  }

  void add_edge(std::uint8_t b, std::uint32_t target) {
    a_.edge_bytes_.push_back(b);
    a_.edge_targets_.push_back(target);
  }

  void fill_outputs() {
    LiteralAutomaton& a = a_;
    a.outputs_.resize(a.output_end_ - a.dense_end_ + a.dense_outputs_);
    for (const Node& n : nodes_) {
      if (!n.output) continue;
      LiteralAutomaton::OutputState& o = a.outputs_[a.output_index(n.id)];
      o.depth = n.depth;
      o.first = static_cast<std::uint32_t>(a.output_patterns_.size());
      o.count = n.own_end - n.lo;
      for (std::uint32_t k = n.lo; k < n.own_end; ++k) a.output_patterns_.push_back(order_[k]);
      o.next = n.dict == kNone ? kNone : a.output_index(nodes_[n.dict].id);
    }
  }

  std::span<const std::string_view> patterns_;
  std::uint64_t max_states_;
  std::vector<std::uint32_t> order_;
  std::vector<Node> nodes_;
  LiteralAutomaton a_;
};

Result<LiteralAutomaton, AutomatonError> LiteralAutomaton::build(
    std::span<const std::string_view> patterns, const AutomatonLimits& limits) {
  return AutomatonBuilder(patterns, limits).run();
}

Result<LiteralAutomaton, AutomatonError> LiteralAutomaton::build(
    const std::vector<std::string>& patterns, const AutomatonLimits& limits) {
  std::vector<std::string_view> views;
  try {
    views.assign(patterns.begin(), patterns.end());
  } catch (const std::bad_alloc&) {
    return Err{AutomatonError{kNoMemory}};
  }
  return build(views, limits);
}

std::size_t LiteralAutomaton::memory_bytes() const {
  return dense_.size() * sizeof(std::uint32_t) + sparse_.size() * sizeof(SparseState) +
         edge_bytes_.size() + edge_targets_.size() * sizeof(std::uint32_t) +
         outputs_.size() * sizeof(OutputState) + output_patterns_.size() * sizeof(std::uint32_t) +
         depths_.size() * sizeof(std::uint32_t);
}

void LiteralAutomaton::find_all(std::string_view text, std::vector<LiteralMatch>& out) const {
  for_each_match(text, [&out](const LiteralMatch& m) { out.push_back(m); });
}

std::vector<LiteralMatch> LiteralAutomaton::find_leftmost_longest(std::string_view text) const {
  std::vector<LiteralMatch> out;
  for_each_leftmost_longest(text, [&out](const LiteralMatch& m) { out.push_back(m); });
  return out;
}

}  // namespace velisk::search
