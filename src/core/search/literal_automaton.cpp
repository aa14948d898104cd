#include "core/search/literal_automaton.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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

// The trie is built and resolved level by level, breadth first: every step
// of a level reads only the levels above it, so the nodes of one level are
// cut into pieces that the limits' threads take side by side. The numbering
// goes depth first, subtree by subtree from the second level down. What comes
// out is the same automaton on any number of threads.
class AutomatonBuilder {
 public:
  AutomatonBuilder(std::span<const std::string_view> patterns, const AutomatonLimits& limits)
      : patterns_(patterns),
        max_states_(std::min<std::uint64_t>(limits.max_states, UINT32_MAX - 1)),
        row_budget_(limits.row_bytes),
        live_(limits.live),
        touch_(limits.touch),
        parallel_(limits.parallel),
        threads_(limits.parallel ? std::max<std::size_t>(1, limits.threads) : 1) {}

  Result<LiteralAutomaton, AutomatonError> run() {
    try {
      if (patterns_.size() >= UINT32_MAX) return Err{AutomatonError{kTooLarge}};
      const Err<AutomatonError> cancelled{AutomatonError{{}, true}};
      sort_patterns();
      assign_classes();
      if (!go_on()) return cancelled;
      if (!build_trie()) return cancelled_ ? cancelled : Err{AutomatonError{kTooLarge}};
      if (!go_on()) return cancelled;
      list_own_patterns();
      if (!link_failures()) return cancelled;
      choose_dense();
      if (!list_deep_edges()) return cancelled_ ? cancelled : Err{AutomatonError{kTooLarge}};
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
  // Fewer nodes than this a piece cost more to hand out than to do.
  static constexpr std::size_t kMinPiece = 2048;
  // The numbering's subtrees hang from the nodes of this depth.
  static constexpr std::uint32_t kUnitDepth = 2;

  // Trivial, with every field written where the node is made or by the step
  // that fills it: the nodes' room is not zeroed ahead of them. Small: a long
  // list has millions of nodes, all held at once beside the tables they
  // become. What a node's level tells (its depth) is not kept in it.
  //
  // A field that one step no longer needs holds what a later step writes:
  // while the trie grows, [lo, hi) are the sorted patterns that begin with the
  // node's path and [lo, own_end) those that end there; once it has grown, lo
  // is where the node's own patterns begin in output_patterns_ (they end
  // where the next node's begin), own_end gives way to the failure link, and
  // hi to the state's number. Children are consecutive, by ascending class,
  // and follow those of the node before: they end where the next node's
  // begin. One node past the last closes both lists.
  struct Node {
    std::uint32_t lo;
    std::uint32_t hi;
    union {
      std::uint32_t own_end;
      std::uint32_t fail;
    };
    std::uint32_t first_child;
    std::uint32_t edge_first;  // a deep state's edge classes in edge_classes_
    std::uint16_t edge_count;
    std::uint8_t cls;  // class of the byte that leads here
    bool output;       // ends patterns itself or through its failure chain
    bool own() const { return this[1].lo > lo; }
    std::uint32_t& id() { return hi; }
    std::uint32_t id() const { return hi; }
    std::uint32_t child_end() const { return this[1].first_child; }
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

  // False once the liveness said stop. Asked on the calling thread only,
  // between the steps and the levels.
  bool go_on() {
    cancelled_ = cancelled_ || (live_ != nullptr && !live_->alive(0));
    return !cancelled_;
  }

  // body(k) for k in [0, count), on the limits' threads when there are several.
  template <class Body>
  void each_task(std::size_t count, const Body& body) {
    if (threads_ <= 1 || count <= 1) {
      for (std::size_t k = 0; k < count; ++k) body(k);
      return;
    }
    parallel_(count, [&body](std::size_t k) { body(k); });
  }
  // How many pieces [begin, end) is cut into.
  std::size_t piece_count(std::size_t begin, std::size_t end) const {
    const std::size_t n = end - begin;
    if (threads_ <= 1 || n < 2 * kMinPiece) return 1;
    return std::min(n / kMinPiece, threads_ * 4);
  }
  static std::size_t piece_start(std::size_t begin, std::size_t end, std::size_t pieces, std::size_t k) {
    return begin + (end - begin) * k / pieces;
  }
  // body(piece, from, to) over the pieces of [begin, end).
  template <class Body>
  void each_piece(std::size_t begin, std::size_t end, std::size_t pieces, const Body& body) {
    each_task(pieces, [&](std::size_t k) {
      body(k, piece_start(begin, end, pieces, k), piece_start(begin, end, pieces, k + 1));
    });
  }

  std::string_view pattern_at(std::uint32_t k) const {
    return std::string_view(sorted_).substr(sorted_starts_[k], sorted_starts_[k + 1] - sorted_starts_[k]);
  }

  void sort_patterns() {
    // By first byte into buckets, in the order of the list within each, then
    // each bucket sorted on its own: the buckets one after another are the
    // list in order.
    std::array<std::uint32_t, 257> bucket{};
    for (const std::string_view p : patterns_)
      if (!p.empty()) ++bucket[static_cast<unsigned char>(p[0]) + 1u];
    for (unsigned b = 0; b < 256; ++b) bucket[b + 1] += bucket[b];
    order_.resize(bucket[256]);
    std::array<std::uint32_t, 256> next{};
    std::copy_n(bucket.begin(), 256, next.begin());
    for (std::uint32_t i = 0; i < patterns_.size(); ++i)
      if (!patterns_[i].empty()) order_[next[static_cast<unsigned char>(patterns_[i][0])]++] = i;
    each_task(256, [this, &bucket](std::size_t b) {
      std::sort(order_.begin() + bucket[b], order_.begin() + bucket[b + 1], [this](std::uint32_t x, std::uint32_t y) {
        const int c = patterns_[x].compare(patterns_[y]);
        return c != 0 ? c < 0 : x < y;
      });
    });
    // One copy in sorted order: the trie is built level by level, each level
    // one pass through the patterns in this order.
    sorted_starts_.resize(order_.size() + 1);
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < order_.size(); ++k) {
      sorted_starts_[k] = bytes;
      bytes += patterns_[order_[k]].size();
    }
    sorted_starts_[order_.size()] = bytes;
    sorted_.resize(bytes);
    each_piece(0, order_.size(), piece_count(0, order_.size()), [this](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        const std::string_view p = patterns_[order_[k]];
        std::memcpy(sorted_.data() + sorted_starts_[k], p.data(), p.size());
      }
    });
  }

  // Classes in byte order, so that children sorted by byte are sorted by class.
  void assign_classes() {
    const std::size_t pieces = piece_count(0, sorted_.size() / 64);
    std::vector<std::array<bool, 256>> used_by(pieces);
    each_piece(0, sorted_.size(), pieces, [this, &used_by](std::size_t k, std::size_t from, std::size_t to) {
      std::array<bool, 256> used{};
      for (std::size_t i = from; i < to; ++i) used[static_cast<unsigned char>(sorted_[i])] = true;
      used_by[k] = used;
    });
    std::array<bool, 256> used{};
    for (const auto& u : used_by)
      for (unsigned b = 0; b < 256; ++b) used[b] = used[b] || u[b];
    unsigned count = 0;
    for (unsigned b = 0; b < 256; ++b) count += used[b];
    // Class 0 is for bytes that no pattern holds, when there are any.
    unsigned next = count < 256 ? 1 : 0;
    for (unsigned b = 0; b < 256; ++b) a_.classes_[b] = used[b] ? static_cast<std::uint8_t>(next++) : 0;
    while ((1u << a_.shift_) < next) ++a_.shift_;
  }

  // Calls child(b, k, j) for each group [k, j) of a node's patterns that
  // share byte b at its depth; returns where the node's own patterns end.
  template <class Child>
  std::uint32_t each_child_group(const Node& n, std::uint32_t d, const Child& child) const {
    std::uint32_t k = n.lo;
    while (k < n.hi && pattern_at(k).size() == d) ++k;  // the shorter sort first
    const std::uint32_t own_end = k;
    while (k < n.hi) {
      const char b = pattern_at(k)[d];
      std::uint32_t j = k + 1;
      while (j < n.hi && pattern_at(j)[d] == b) ++j;
      child(b, k, j);
      k = j;
    }
    return own_end;
  }

  // Breadth first, so that a node's children are consecutive and every node
  // comes after the shorter ones its failure link may name.
  bool build_trie() {
    // At most one node per pattern byte: one allocation, never copied.
    // Huge pages: the nodes of a long list take hundreds of MiB, and faulting
    // them in 4 KiB at a time costs more than building them.
    room_ = std::min<std::uint64_t>(sorted_.size() + 1, max_states_);
    nodes_ = std::make_unique_for_overwrite<Node[]>(room_ + 1);  // and the one past the last
    memory::advise_huge_pages(nodes_.get(), (room_ + 1) * sizeof(Node));
    nodes_[0] = Node{0, static_cast<std::uint32_t>(order_.size()), {0}, 0, 0, 0, 0, false};
    levels_ = {0, 1};
    std::vector<std::uint64_t> piece_first;
    for (std::uint32_t d = 0; levels_[d + 1] > levels_[d]; ++d) {
      if (!go_on()) return false;
      const std::size_t b = levels_[d], e = levels_[d + 1];
      const std::size_t pieces = piece_count(b, e);
      piece_first.assign(pieces + 1, 0);
      each_piece(b, e, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
        std::uint64_t children = 0;
        for (std::size_t u = from; u < to; ++u) {
          Node& n = nodes_[u];
          std::uint32_t count = 0;
          n.own_end = each_child_group(n, d, [&count](char, std::uint32_t, std::uint32_t) { ++count; });
          children += count;
        }
        piece_first[k + 1] = children;
      });
      piece_first[0] = e;
      for (std::size_t k = 0; k < pieces; ++k) piece_first[k + 1] += piece_first[k];
      const std::uint64_t end = piece_first[pieces];
      if (end > max_states_) return false;
      if (end == e) {  // leaves only: their children, none, end where the nodes do
        for (std::size_t u = b; u <= e; ++u) nodes_[u].first_child = static_cast<std::uint32_t>(e);
        levels_.push_back(static_cast<std::uint32_t>(end));
        break;
      }
      a_.max_depth_ = d + 1;
      touch_nodes(e, end);
      each_piece(b, e, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
        auto next = static_cast<std::uint32_t>(piece_first[k]);
        for (std::size_t u = from; u < to; ++u) {
          Node& n = nodes_[u];
          n.first_child = next;
          each_child_group(n, d, [&](char byte, std::uint32_t lo, std::uint32_t hi) {
            const std::uint8_t cls = a_.classes_[static_cast<unsigned char>(byte)];
            nodes_[next++] = Node{lo, hi, {lo}, 0, 0, 0, cls, false};
          });
        }
      });
      levels_.push_back(static_cast<std::uint32_t>(end));
    }
    node_count_ = levels_.back();
    return true;
  }

  // The nodes' room is reserved for one node a pattern byte, far more than
  // a list sharing its prefixes needs: it is faulted in as the levels fill
  // it, the nodes [from, count) of a level about to be made. Not when the levels are filled on
  // threads, which fault in their own pieces side by side.
  // A toucher writes to the pages it faults in: it is never given the nodes
  // before `from`, already made.
  void touch_nodes(std::uint64_t from, std::uint64_t count) {
    constexpr std::size_t kTouchAtLeast = std::size_t{1} << 20;
    const std::size_t need = count * sizeof(Node);
    touched_ = std::max<std::size_t>(touched_, from * sizeof(Node));
    if (!touch_ || threads_ > 1 || room_ * sizeof(Node) < kTouchFrom || need < touched_ + kTouchAtLeast) return;
    touch_(reinterpret_cast<unsigned char*>(nodes_.get()) + touched_, need - touched_);
    touched_ = need;
  }

  std::uint32_t child(std::uint32_t u, std::uint8_t c) const {
    const Node& n = nodes_[u];
    std::uint32_t lo = n.first_child, hi = n.child_end();
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (nodes_[mid].cls < c)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < n.child_end() && nodes_[lo].cls == c ? lo : kNone;
  }

  // Each node's own patterns, in node order, into the automaton's list; the
  // sorted copy has served its purpose.
  void list_own_patterns() {
    sorted_ = {};
    sorted_starts_ = {};
    LiteralAutomaton& a = a_;
    reserve_table(a.output_patterns_, order_.size(), true);
    a.output_patterns_.resize(order_.size());
    const std::size_t pieces = piece_count(0, node_count_);
    std::vector<std::uint64_t> piece_first(pieces + 1, 0);
    each_piece(0, node_count_, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
      std::uint64_t own = 0;
      for (std::size_t u = from; u < to; ++u) own += nodes_[u].own_end - nodes_[u].lo;
      piece_first[k + 1] = own;
    });
    for (std::size_t k = 0; k < pieces; ++k) piece_first[k + 1] += piece_first[k];
    each_piece(0, node_count_, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
      auto first = static_cast<std::uint32_t>(piece_first[k]);
      for (std::size_t u = from; u < to; ++u) {
        Node& n = nodes_[u];
        const std::uint32_t lo = n.lo;
        n.lo = first;
        for (std::uint32_t p = lo; p < n.own_end; ++p) a.output_patterns_[first++] = order_[p];
      }
    });
    nodes_[node_count_].lo = static_cast<std::uint32_t>(piece_first[pieces]);
  }

  // The children's links of each level from those of the levels above.
  bool link_failures() {
    nodes_[0].fail = 0;
    for (std::size_t d = 0; d + 1 < levels_.size(); ++d) {
      if (!go_on()) return false;
      const std::size_t b = levels_[d], e = levels_[d + 1];
      each_piece(b, e, piece_count(b, e), [this](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t u = from; u < to; ++u) {
          const Node& n = nodes_[u];
          for (std::uint32_t v = n.first_child; v < n.child_end(); ++v) {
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
            m.output = m.own() || nodes_[fail].output;
          }
        }
      });
    }
    return true;
  }

  // Breadth first within the budget; the root always.
  void choose_dense() {
    const std::uint64_t row_bytes = (std::uint64_t{1} << a_.shift_) * sizeof(std::uint32_t);
    const std::uint64_t rows = std::max<std::uint64_t>(1, row_budget_ / row_bytes);
    dense_rows_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, node_count_));
  }
  bool dense(std::size_t u) const { return u < dense_rows_; }

  // Calls edge(cls) for the classes on which deep state n leaves for another
  // deep state, ascending: its own children, and those of the deep states on
  // its failure chain before the first shallow one, whose row answers every
  // other class.
  template <class Edge>
  void each_deep_edge(const Node& n, const Edge& edge) const {
    const Node& f = nodes_[n.fail];
    const bool f_dense = dense(n.fail);
    std::uint32_t c = n.first_child;
    const std::uint32_t c_end = n.child_end();
    std::size_t e = f_dense ? 0 : f.edge_first;
    const std::size_t e_end = f_dense ? 0 : f.edge_first + f.edge_count;
    while (c < c_end || e < e_end) {
      if (e == e_end || (c < c_end && nodes_[c].cls <= edge_classes_[e])) {
        if (e < e_end && nodes_[c].cls == edge_classes_[e]) ++e;
        edge(nodes_[c++].cls);
      } else {
        edge(edge_classes_[e++]);
      }
    }
  }

  bool list_deep_edges() {
    reserve_table(edge_classes_, 2 * std::size_t{node_count_}, false);  // a guess that most lists fit
    std::vector<std::uint64_t> piece_first;
    for (std::size_t d = 0; d + 1 < levels_.size(); ++d) {
      if (!go_on()) return false;
      const std::size_t b = std::max<std::size_t>(levels_[d], dense_rows_), e = levels_[d + 1];
      if (b >= e) continue;
      const std::size_t pieces = piece_count(b, e);
      piece_first.assign(pieces + 1, 0);
      each_piece(b, e, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
        std::uint64_t edges = 0;
        for (std::size_t u = from; u < to; ++u) {
          Node& n = nodes_[u];
          std::uint32_t count = 0;
          each_deep_edge(n, [&count](std::uint8_t) { ++count; });
          n.edge_count = static_cast<std::uint16_t>(count);
          edges += count;
        }
        piece_first[k + 1] = edges;
      });
      piece_first[0] = edge_classes_.size();
      for (std::size_t k = 0; k < pieces; ++k) piece_first[k + 1] += piece_first[k];
      if (piece_first[pieces] >= UINT32_MAX) return false;
      edge_classes_.resize(piece_first[pieces]);
      each_piece(b, e, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
        auto next = static_cast<std::uint32_t>(piece_first[k]);
        for (std::size_t u = from; u < to; ++u) {
          Node& n = nodes_[u];
          n.edge_first = next;
          each_deep_edge(n, [&](std::uint8_t cls) { edge_classes_[next++] = cls; });
        }
      });
    }
    return true;
  }

  // What a subtree of deep states adds to the numbering: words of blocks
  // without output and with, and states with output.
  struct Span {
    std::uint64_t words[2] = {0, 0};
    std::uint32_t outputs = 0;
  };

  // Calls visit(u) on the subtree of u in depth-first order, children in
  // class order; `stack` is the walk's room.
  template <class Visit>
  void depth_first(std::uint32_t u, std::vector<std::uint32_t>& stack, const Visit& visit) const {
    stack.clear();
    stack.push_back(u);
    while (!stack.empty()) {
      const std::uint32_t v = stack.back();
      stack.pop_back();
      visit(v);
      const Node& n = nodes_[v];
      // Children pushed last first, so that they come out in class order.
      for (std::uint32_t c = n.child_end(); c > n.first_child; --c) stack.push_back(c - 1);
    }
  }

  // Shallow states without output, shallow with output, deep with output,
  // deep without: see the numbering in the header.
  bool number_states() {
    std::uint64_t rows[2] = {0, 0};
    for (std::uint32_t u = 0; u < dense_rows_; ++u) ++rows[nodes_[u].output];
    const std::size_t pieces = piece_count(dense_rows_, node_count_);
    std::vector<Span> piece_words(pieces);
    each_piece(dense_rows_, node_count_, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
      Span s;
      for (std::size_t u = from; u < to; ++u)
        s.words[nodes_[u].output] += LiteralAutomaton::block_size(nodes_[u].edge_count, nodes_[u].output);
      piece_words[k] = s;
    });
    std::uint64_t words[2] = {0, 0};
    for (const Span& s : piece_words) words[0] += s.words[0], words[1] += s.words[1];
    const std::uint32_t shift = a_.shift_;
    const std::uint64_t dense_end = (rows[0] + rows[1]) << shift;
    if (dense_end + words[0] + words[1] >= kNone) return false;
    if (node_count_ > dense_rows_ && a_.max_depth_ > LiteralAutomaton::kMaxDeepDepth) return false;
    LiteralAutomaton& a = a_;
    a.dense_end_ = static_cast<std::uint32_t>(dense_end);
    a.output_first_ = static_cast<std::uint32_t>(rows[0] << shift);
    a.output_end_ = static_cast<std::uint32_t>(dense_end + words[1]);
    a.state_count_ = node_count_;
    deep_words_ = words[0] + words[1];
    // The deep states' blocks now, so that the numbering writes each output
    // index in the word before its block, where a scan reads it.
    reserve_table(a.deep_, deep_words_, true);
    a.deep_.resize(deep_words_);
    std::uint64_t next_row[2] = {0, rows[0]};
    for (std::uint32_t u = 0; u < dense_rows_; ++u)
      nodes_[u].id() = static_cast<std::uint32_t>(next_row[nodes_[u].output]++ << shift);

    // Deep states depth first: a walk down one pattern reads blocks that lie
    // one after another, where breadth first puts every step in another page.
    // The walk is cut into units, in its order: each node above kUnitDepth
    // alone, and each subtree from there down. Every unit's span is counted,
    // then each is numbered from the sum of the spans before it.
    struct Unit {
      std::uint32_t node;
      bool subtree;
    };
    std::vector<Unit> units;
    {
      std::vector<std::uint32_t> stack;
      stack.push_back(0);
      while (!stack.empty()) {
        const std::uint32_t v = stack.back();
        stack.pop_back();
        const Node& n = nodes_[v];
        if (kUnitDepth + 1 < levels_.size() && v >= levels_[kUnitDepth] && v < levels_[kUnitDepth + 1]) {
          units.push_back({v, true});
          continue;
        }
        units.push_back({v, false});
        for (std::uint32_t c = n.child_end(); c > n.first_child; --c) stack.push_back(c - 1);
      }
    }
    const auto span_of = [this](std::uint32_t u, Span& s) {
      const Node& n = nodes_[u];
      if (dense(u)) return;
      s.words[n.output] += LiteralAutomaton::block_size(n.edge_count, n.output);
      s.outputs += n.output;
    };
    const std::size_t tasks = std::min(units.size(), threads_ <= 1 ? std::size_t{1} : threads_ * 16);
    std::vector<Span> spans(units.size());
    each_piece(0, units.size(), tasks, [&](std::size_t, std::size_t from, std::size_t to) {
      std::vector<std::uint32_t> stack;
      for (std::size_t k = from; k < to; ++k) {
        Span s;
        if (units[k].subtree)
          depth_first(units[k].node, stack, [&](std::uint32_t v) { span_of(v, s); });
        else
          span_of(units[k].node, s);
        spans[k] = s;
      }
    });
    // Each span becomes its unit's first numbers.
    Span next{{dense_end + words[1], dense_end}, static_cast<std::uint32_t>(rows[1])};
    for (Span& s : spans) {
      const Span size = s;
      s = next;
      next.words[0] += size.words[0];
      next.words[1] += size.words[1];
      next.outputs += size.outputs;
    }
    const auto number = [this](std::uint32_t u, Span& at) {
      Node& n = nodes_[u];
      if (dense(u)) return;
      // The number of a state with output names the word after its output index.
      n.id() = static_cast<std::uint32_t>(at.words[n.output] + (n.output ? 1 : 0));
      at.words[n.output] += LiteralAutomaton::block_size(n.edge_count, n.output);
      if (n.output) a_.deep_[n.id() - a_.dense_end_ - 1] = at.outputs++;
    };
    each_piece(0, units.size(), tasks, [&](std::size_t, std::size_t from, std::size_t to) {
      std::vector<std::uint32_t> stack;
      for (std::size_t k = from; k < to; ++k) {
        Span at = spans[k];
        if (units[k].subtree)
          depth_first(units[k].node, stack, [&](std::uint32_t v) { number(v, at); });
        else
          number(units[k].node, at);
      }
    });
    return true;
  }

  // Every state's transitions, resolved through its failure link to states
  // of the levels above, filled before it. False once the liveness said stop.
  bool fill_transitions() {
    LiteralAutomaton& a = a_;
    reserve_table(a.dense_, a.dense_end_, true);
    a.dense_.assign(a.dense_end_, 0);
    a.dense_depths_.resize(a.dense_end_ >> a.shift_);
    for (std::size_t d = 0; d + 1 < levels_.size(); ++d) {
      if (!go_on()) return false;
      const std::size_t b = levels_[d], e = levels_[d + 1];
      each_piece(b, e, piece_count(b, e), [this, d](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t u = from; u < to; ++u)
          fill_state(static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(d));
      });
    }
    return true;
  }

  void fill_state(std::uint32_t u, std::uint32_t depth) {
    LiteralAutomaton& a = a_;
    const std::uint32_t width = 1u << a.shift_;
    const Node& n = nodes_[u];
    const Node& f = nodes_[n.fail];
    if (dense(u)) {
      a.dense_depths_[n.id() >> a.shift_] = depth;
      std::uint32_t* row = a.dense_.data() + n.id();
      if (u != 0) {
        if (dense(n.fail)) {
          std::memcpy(row, a.dense_.data() + f.id(), width * sizeof(std::uint32_t));
        } else {
          for (std::uint32_t c = 0; c < width; ++c) row[c] = a.step(f.id(), static_cast<std::uint8_t>(c));
        }
      }
      for (std::uint32_t c = n.first_child; c < n.child_end(); ++c) row[nodes_[c].cls] = nodes_[c].id();
      return;
    }
    std::uint32_t* block = a.deep_.data() + (n.id() - a.dense_end_);
    block[LiteralAutomaton::kFallback] = dense(n.fail) ? f.id() : a.deep_[f.id() - a.dense_end_];
    block[LiteralAutomaton::kCountDepth] = n.edge_count | depth << LiteralAutomaton::kCountBits;
    auto* keys = reinterpret_cast<std::uint8_t*>(block + LiteralAutomaton::kHeader);
    std::uint32_t* targets = block + LiteralAutomaton::kHeader + (n.edge_count + 3) / 4;
    std::uint32_t c = n.first_child;
    for (std::uint32_t k = 0; k < n.edge_count; ++k) {
      const std::uint8_t cls = edge_classes_[n.edge_first + k];
      keys[k] = cls;
      if (c < n.child_end() && nodes_[c].cls == cls) {
        targets[k] = nodes_[c++].id();
      } else {
        targets[k] = a.deep_step(f.id(), cls);  // an edge of the deep failure state
      }
    }
  }

  void fill_outputs() {
    LiteralAutomaton& a = a_;
    const std::size_t pieces = piece_count(0, node_count_);
    std::vector<std::uint64_t> piece_counts(pieces + 1, 0);
    each_piece(0, node_count_, pieces, [&](std::size_t k, std::size_t from, std::size_t to) {
      std::uint64_t states = 0;
      for (std::size_t u = from; u < to; ++u) states += nodes_[u].output;
      piece_counts[k + 1] = states;
    });
    std::uint64_t count = 0;
    for (std::size_t k = 0; k < pieces; ++k) count += piece_counts[k + 1];
    reserve_table(a.outputs_, count, true);
    a.outputs_.resize(count);
    each_piece(0, node_count_, pieces, [&](std::size_t, std::size_t from, std::size_t to) {
      auto depth = static_cast<std::uint32_t>(std::upper_bound(levels_.begin(), levels_.end(), from) - levels_.begin());
      for (std::size_t u = from; u < to; ++u) {
        while (u >= levels_[depth]) ++depth;  // depth + 1 here
        const Node& n = nodes_[u];
        if (!n.output) continue;
        LiteralAutomaton::OutputState& o = a.outputs_[a.output_index(n.id())];
        o.depth = depth - 1;
        o.first = n.lo;
        o.count = nodes_[u + 1].lo - n.lo;
      }
    });
    // The output state of the longest shorter suffix that has patterns of
    // its own: the failure state's, or the one it names, a level above.
    for (std::size_t d = 1; d + 1 < levels_.size(); ++d) {
      const std::size_t b = levels_[d], e = levels_[d + 1];
      each_piece(b, e, piece_count(b, e), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t u = from; u < to; ++u) {
          const Node& n = nodes_[u];
          if (!n.output) continue;
          const Node& f = nodes_[n.fail];
          std::uint32_t next = kNone;
          if (f.output) {
            const std::uint32_t at = a.output_index(f.id());
            next = f.own() ? at : a.outputs_[at].next;
          }
          a.outputs_[a.output_index(n.id())].next = next;
        }
      });
    }
    each_piece(0, a.outputs_.size(), piece_count(0, a.outputs_.size()),
               [&a](std::size_t, std::size_t from, std::size_t to) {
                 for (std::size_t i = from; i < to; ++i) {
                   LiteralAutomaton::OutputState& o = a.outputs_[i];
                   const LiteralAutomaton::OutputState& longest = o.count != 0 ? o : a.outputs_[o.next];
                   o.longest_depth = longest.depth;
                   o.longest_pattern = a.output_patterns_[longest.first];
                 }
               });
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
      if (++pairs > 4) break;  // too many for the filter, whatever follows
    }
    a.pair_count_ = a.start_count_ != 0 && pairs <= 4 ? pairs : 0;
  }

  std::span<const std::string_view> patterns_;
  std::uint64_t max_states_;
  std::uint64_t row_budget_;
  Liveness* live_;
  std::function<void(void*, std::size_t)> touch_;
  std::function<void(std::size_t, const std::function<void(std::size_t)>&)> parallel_;
  std::size_t threads_;
  bool cancelled_ = false;
  std::vector<std::uint32_t> order_;
  std::string sorted_;  // the non-empty patterns in order_, one after another
  std::vector<std::size_t> sorted_starts_;
  std::uint64_t room_ = 0;   // nodes
  std::size_t touched_ = 0;  // bytes of the nodes' room faulted in
  std::unique_ptr<Node[]> nodes_;
  std::uint32_t node_count_ = 0;
  std::vector<std::uint32_t> levels_;  // where each depth's nodes begin, then where the last ends
  std::uint32_t dense_rows_ = 0;       // the nodes before it have full rows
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
  else if (text.size() >= 2 * kMinStretch)
    done = scan_stretches<2>(text, emit);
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
