/*
 * Numbers the distinct path texts met in a JSON scan and rebuilds a text from its number. Nodes
 * form a tree of containers and members, found through array_child and member_child; a new one
 * must pass admits before make_node adds it. Alongside it, a radix tree of spots is keyed by the
 * path text itself, so nodes reached in different ways but reading alike end at one spot and share
 * its number. Spot labels are slices of the nodes' steps, so a step must not change once descend
 * has used it.
 */
#include "core/json/path_table.h"

#include <cstring>

namespace velisk::json {

// Node 0 is kRoot and spot 0 is where its empty text ends, matching the default `spot` of a node.
// The root counts towards the node limit but gets no path number.
JsonPathTable::JsonPathTable(JsonPathLimits limits) : limits_(limits) {
  nodes_.emplace_back();
  spots_.emplace_back();  // the empty text
}

// For "a.b[]" the steps are "a", ".b" and "[]" and the length is 5: "[]" is written at 3, ".b" at
// 1 and "a" at 0. `path_id` must be a number this table gave out.
void JsonPathTable::append_path(std::string& out, std::uint32_t path_id) const {
  std::uint32_t node = paths_[path_id];
  const std::size_t start = out.size();
  out.resize(start + nodes_[node].length);
  // Filled from the end, one step a level.
  char* end = out.data() + out.size();
  for (; node != kRoot; node = nodes_[node].parent) {
    const std::string& step = nodes_[node].step;
    end -= step.size();
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes inside a sized string, not a C string.
    std::memcpy(end, step.data(), step.size());
  }
}

std::size_t JsonPathTable::footprint() const {
  std::size_t bytes =
      nodes_.size() * sizeof(Node) + spots_.capacity() * sizeof(Spot) + paths_.capacity() * sizeof(std::uint32_t);
  for (const Node& n : nodes_) {
    bytes += n.step.capacity() + n.children.capacity() * sizeof(std::uint32_t);
    // An estimate: four pointers for each entry and one for each bucket.
    if (n.index) bytes += n.index->size() * 4 * sizeof(void*) + n.index->bucket_count() * sizeof(void*);
  }
  return bytes;
}

std::uint32_t JsonPathTable::array_child(std::uint32_t node) {
  if (node == kNone) return kNone;
  if (nodes_[node].array_child == kNone) {
    if (!admits(node, {}, true)) return kNone;
    const std::uint32_t id = make_node(node, {}, true);
    nodes_[node].array_child = id;
  }
  return nodes_[node].array_child;
}

// Tries the hinted position first, then the index or a linear search, and adds a node only when
// all miss. On success `hint` is left one past the member found, ready for the next key of a
// record with the same shape.
std::uint32_t JsonPathTable::member_child(std::uint32_t node, std::string_view key, std::uint32_t& hint) {
  if (node == kNone) return kNone;
  // Stays valid across make_node, because a deque does not move its elements when it grows at the
  // end.
  Node& n = nodes_[node];
  if (hint < n.children.size() && nodes_[n.children[hint]].key() == key) return n.children[hint++];
  if (n.index) {
    const auto it = n.index->find(key);
    if (it != n.index->end()) {
      hint = it->second + 1;
      return n.children[it->second];
    }
  } else {
    for (std::uint32_t i = 0; i < n.children.size(); ++i) {
      if (nodes_[n.children[i]].key() == key) {
        hint = i + 1;
        return n.children[i];
      }
    }
  }
  if (!admits(node, key, false)) return kNone;
  const std::uint32_t id = make_node(node, key, false);
  const auto pos = static_cast<std::uint32_t>(n.children.size());
  n.children.push_back(id);
  if (n.index) {
    // The view must come from the node's own step, as `key` may point into a buffer the caller
    // reuses.
    n.index->emplace(nodes_[id].key(), pos);
  } else if (n.children.size() > kLinearChildren) {
    // Many distinct keys in one place: a linear search would make the scan quadratic.
    n.index = std::make_unique<std::unordered_map<std::string_view, std::uint32_t>>();
    // Runs when the 17th member arrives and takes in every member so far, the new one included.
    for (std::uint32_t i = 0; i < n.children.size(); ++i) n.index->emplace(nodes_[n.children[i]].key(), i);
  }
  hint = pos + 1;
  return id;
}

// The node limit is absolute, while at the path limit a node may still enter if its text already
// has a number. With "b" inside "a" already known, a top-level key "a.b" is let in.
bool JsonPathTable::admits(std::uint32_t parent, std::string_view key, bool array) {
  if (nodes_.size() >= limits_.nodes) return false;
  if (paths_.size() >= limits_.paths) {
    // The step as make_node would write it.
    probe_.clear();
    if (array) {
      probe_ = "[]";
    } else {
      if (nodes_[parent].length != 0) probe_.push_back('.');
      probe_.append(key);
    }
    const std::uint32_t spot = find_spot(parent, probe_);
    // A spot can exist without a number: after "name" and "nation", "na" is only their shared
    // piece.
    return spot != kNone && spots_[spot].path != kNone;
  }
  return true;
}

std::uint32_t JsonPathTable::find_spot(std::uint32_t parent, std::string_view step) const {
  std::uint32_t at = nodes_[parent].spot;
  while (!step.empty()) {
    // Siblings start with different bytes, so at most one can match.
    std::uint32_t c = spots_[at].first_child;
    while (c != kNone && label(spots_[c])[0] != step[0]) c = spots_[c].next_sibling;
    if (c == kNone) return kNone;
    const std::string_view l = label(spots_[c]);
    // A text that ends inside a label is held by no spot.
    if (l.size() > step.size() || step.compare(0, l.size(), l) != 0) return kNone;
    step.remove_prefix(l.size());
    at = c;
  }
  return at;
}

std::uint32_t JsonPathTable::make_node(std::uint32_t parent, std::string_view key, bool array) {
  const auto id = static_cast<std::uint32_t>(nodes_.size());
  Node& n = nodes_.emplace_back();  // a deque: `p` stays valid
  const Node& p = nodes_[parent];
  n.parent = parent;
  if (array) {
    n.step = "[]";
  } else {
    // No "." after an empty text: a top-level key is its own path.
    n.dotted = p.length != 0;
    n.step.reserve(key.size() + (n.dotted ? 1 : 0));
    if (n.dotted) n.step.push_back('.');
    n.step.append(key);
  }
  n.length = p.length + n.step.size();
  // Needs the finished step, since the labels it adds are slices of it.
  n.spot = descend(p.spot, id);
  // Taken only after descend, which may grow spots_ and move its elements.
  std::uint32_t& path = spots_[n.spot].path;
  if (path == kNone) {
    path = static_cast<std::uint32_t>(paths_.size());
    paths_.push_back(id);
  }
  n.path = path;
  return id;
}

// Follows the step through the tree, adding a leaf or splitting a label where the text leaves the
// known ones. The result is the spot where the whole text ends, whose `path` is still kNone if no
// node ended there before.
std::uint32_t JsonPathTable::descend(std::uint32_t at, std::uint32_t node) {
  const std::string_view step = nodes_[node].step;
  std::size_t done = 0;
  while (done < step.size()) {
    const std::string_view rest = step.substr(done);
    std::uint32_t before = kNone;
    std::uint32_t c = spots_[at].first_child;
    while (c != kNone && label(spots_[c])[0] != rest[0]) {
      before = c;
      c = spots_[c].next_sibling;
    }
    if (c == kNone) {
      const auto leaf = static_cast<std::uint32_t>(spots_.size());
      Spot s;
      s.owner = node;
      s.from = done;
      s.size = rest.size();
      s.next_sibling = spots_[at].first_child;
      spots_.push_back(s);
      // Indexed afresh, because the push_back may have moved the spots.
      spots_[at].first_child = leaf;
      return leaf;
    }
    const std::string_view l = label(spots_[c]);
    // The sibling search already matched the first byte.
    std::size_t same = 1;
    while (same < l.size() && same < rest.size() && l[same] == rest[same]) ++same;
    if (same < l.size()) {
      // The texts part inside the label: a spot for the shared piece takes its place.
      const auto mid = static_cast<std::uint32_t>(spots_.size());
      // With "name" stored and "nation" arriving, the new spot takes "na" and the old one shrinks
      // to "me" beneath it; the next round adds "tion" as a leaf. The old spot keeps its index, so
      // nodes whose text ends there still point to the right place.
      Spot s;
      s.owner = spots_[c].owner;
      s.from = spots_[c].from;
      s.size = same;
      s.first_child = c;
      s.next_sibling = spots_[c].next_sibling;
      spots_.push_back(s);
      spots_[c].from += same;
      spots_[c].size -= same;
      // The old spot is now the only child of the new one, which has taken over its place among
      // the siblings.
      spots_[c].next_sibling = kNone;
      if (before == kNone) {
        spots_[at].first_child = mid;
      } else {
        spots_[before].next_sibling = mid;
      }
      c = mid;
    }
    at = c;
    done += same;
  }
  return at;
}

}  // namespace velisk::json
