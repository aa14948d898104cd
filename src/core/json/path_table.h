#pragma once
// The distinct field paths of one JSON scan. Each path is held as its parent path and its
// last step, so a deep path costs only its own key, and its text is built only when asked
// for. Paths of equal text share one number however they were reached: a key "a.b" and a
// key "b" inside a key "a" read alike.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velisk::json {

// How far a table may grow. A listing of paths wants a bounded table whatever the text; a
// pass needs every path and takes no limit.
struct JsonPathLimits {
  std::size_t paths = SIZE_MAX;  // distinct path texts
  // Nodes: one per distinct way of reaching a text, so more than the paths only where keys
  // hold "." or read "[]".
  std::size_t nodes = SIZE_MAX;
};

class JsonPathTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // The top level, whose path is empty and has no number.
  static constexpr std::uint32_t kRoot = 0;

  explicit JsonPathTable(JsonPathLimits limits = {});
  // The key index holds views into the steps: a table is never copied.
  JsonPathTable(const JsonPathTable&) = delete;
  JsonPathTable& operator=(const JsonPathTable&) = delete;

  // The distinct path texts, numbered in the order they were first reached.
  std::size_t path_count() const { return paths_.size(); }
  // Nodes made so far: as many as the paths, or more where keys hold "." or read "[]".
  std::size_t node_count() const { return nodes_.size(); }
  void append_path(std::string& out, std::uint32_t path_id) const;
  // Bytes held, about: steps, their links and the tree that tells equal texts.
  std::size_t footprint() const;

  // Building, while scanning. A node stands for where a value sits (the top level, or one
  // step below its container's node): it gives the value's path number, and the node of
  // its array elements or of one of its members. Past a limit a new node is kNone, as is
  // every child of kNone: values there are left out.
  std::uint32_t path_of(std::uint32_t node) const { return nodes_[node].path; }
  std::uint32_t array_child(std::uint32_t node);
  // `hint` is the position, among the node's members, of the key expected next: members
  // of records of one shape come in the same order, so the first comparison nearly
  // always hits.
  std::uint32_t member_child(std::uint32_t node, std::string_view key, std::uint32_t& hint);

 private:
  static constexpr std::size_t kLinearChildren = 16;

  struct Node {
    std::string step;  // what it adds to its parent's text: "[]", or the key after a "." when that is not empty
    std::uint32_t parent = kNone;
    std::uint32_t path = kNone;
    std::uint32_t array_child = kNone;
    std::uint32_t spot = 0;    // where its text ends in the tree of texts
    std::uint64_t length = 0;  // of its whole text
    bool dotted = false;
    std::vector<std::uint32_t> children;                                         // member steps, in the order first met
    std::unique_ptr<std::unordered_map<std::string_view, std::uint32_t>> index;  // key -> position
    std::string_view key() const { return std::string_view(step).substr(dotted ? 1 : 0); }
  };

  // A place in a radix tree of all path texts, reached from its parent by a label that is
  // a piece of one node's step: equal texts end at one spot, which holds their number.
  struct Spot {
    std::uint32_t owner = 0;  // the node whose step holds the label
    std::uint32_t first_child = kNone;
    std::uint32_t next_sibling = kNone;
    std::uint32_t path = kNone;  // the number of the text that ends here, if one does
    std::size_t from = 0;
    std::size_t size = 0;
  };

  std::uint32_t make_node(std::uint32_t parent, std::string_view key, bool array);
  // Whether the limits let a new node in: at the path limit, only one whose text the
  // table already holds.
  bool admits(std::uint32_t parent, std::string_view key, bool array);
  // The spot where the text of `parent` followed by `step` ends, without adding any; kNone
  // when no text of the table passes there.
  std::uint32_t find_spot(std::uint32_t parent, std::string_view step) const;
  std::string_view label(const Spot& s) const { return std::string_view(nodes_[s.owner].step).substr(s.from, s.size); }
  // The spot reached from `at` by the step of `node`.
  std::uint32_t descend(std::uint32_t at, std::uint32_t node);

  std::deque<Node> nodes_;  // never move: the key index holds views into their steps
  std::vector<Spot> spots_;
  std::vector<std::uint32_t> paths_;  // path number -> the first node with that text
  JsonPathLimits limits_;
  std::string probe_;  // the step of a node being judged against the limits
};

}  // namespace velisk::json
