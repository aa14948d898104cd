#include "core/json/scan.h"

#include <array>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "core/json/string_token.h"

namespace velisk::json {

namespace {

constexpr std::size_t kNoPos = std::string_view::npos;

constexpr std::array<bool, 256> make_table(std::string_view members) {
  std::array<bool, 256> t{};
  for (const char c : members) t[static_cast<unsigned char>(c)] = true;
  return t;
}

constexpr auto kWhite = make_table(" \t\n\r");
constexpr auto kNumberByte = make_table("0123456789+-.eE");

// Appends the decoded text of a token that runs from its opening to its closing quote.
// False for a raw control character, a bad escape or a lone surrogate.
bool decode_json_key_into(std::string_view token, std::string& out) {
  const StringToken t = read_string_token(token, 0, &out, false);
  return t.fault == StringFault::None && t.pos == token.size();
}

}  // namespace

// The distinct field paths of one scan, as a tree of (parent path, key) steps, so the path of
// a value is found by one step from its container's path instead of being built as text.
class JsonPathTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kRoot = 0;

  JsonPathTable() { nodes_.emplace_back(); }

  std::size_t text_count() const { return texts_.size(); }
  std::string_view text(std::uint32_t id) const { return texts_[id]; }
  std::uint32_t text_of(std::uint32_t node) const { return nodes_[node].text; }

  std::uint32_t array_child(std::uint32_t node) {
    if (nodes_[node].array_child == kNone) {
      const std::uint32_t id = make_node(node, "[]", true);
      nodes_[node].array_child = id;
    }
    return nodes_[node].array_child;
  }

  // `hint` is the position, among the node's members, of the key expected next: members
  // of records of one shape come in the same order, so the first comparison nearly
  // always hits.
  std::uint32_t member_child(std::uint32_t node, std::string_view key, std::uint32_t& hint) {
    Node& n = nodes_[node];
    if (hint < n.children.size() && nodes_[n.children[hint]].key == key) return n.children[hint++];
    if (n.index) {
      const auto it = n.index->find(key);
      if (it != n.index->end()) {
        hint = it->second + 1;
        return n.children[it->second];
      }
    } else {
      for (std::uint32_t i = 0; i < n.children.size(); ++i) {
        if (nodes_[n.children[i]].key == key) {
          hint = i + 1;
          return n.children[i];
        }
      }
    }
    const std::uint32_t id = make_node(node, key, false);
    const auto pos = static_cast<std::uint32_t>(n.children.size());
    n.children.push_back(id);
    if (n.index) {
      n.index->emplace(nodes_[id].key, pos);
    } else if (n.children.size() > kLinearChildren) {
      // Many distinct keys in one place: a linear search would make the scan quadratic.
      n.index = std::make_unique<std::unordered_map<std::string_view, std::uint32_t>>();
      for (std::uint32_t i = 0; i < n.children.size(); ++i) n.index->emplace(nodes_[n.children[i]].key, i);
    }
    hint = pos + 1;
    return id;
  }

 private:
  static constexpr std::size_t kLinearChildren = 16;

  struct Node {
    std::uint32_t text = kNone;  // none for the root, whose path is empty
    std::string key;
    std::vector<std::uint32_t> children;  // member steps, in the order first met
    std::uint32_t array_child = kNone;
    std::unique_ptr<std::unordered_map<std::string_view, std::uint32_t>> index;  // key -> position
  };

  std::uint32_t make_node(std::uint32_t parent, std::string_view key, bool array) {
    const std::uint32_t parent_text = nodes_[parent].text;
    const std::string_view p = parent_text == kNone ? std::string_view() : std::string_view(texts_[parent_text]);
    scratch_.assign(p);
    if (!array && !p.empty()) scratch_.push_back('.');
    scratch_.append(key);
    std::uint32_t text_id;
    const auto found = text_ids_.find(scratch_);
    if (found != text_ids_.end()) {
      text_id = found->second;
    } else {
      text_id = static_cast<std::uint32_t>(texts_.size());
      texts_.push_back(scratch_);
      text_ids_.emplace(texts_.back(), text_id);
    }
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    Node& n = nodes_.emplace_back();
    n.text = text_id;
    n.key.assign(key);
    return id;
  }

  // Deques: elements never move, so the views into their strings stay valid.
  std::deque<Node> nodes_;
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, std::uint32_t> text_ids_;
  std::string scratch_;
};

std::size_t JsonScan::path_count() const { return path_table ? path_table->text_count() : 0; }

std::string_view JsonScan::path(std::uint32_t path_id) const { return path_table->text(path_id); }

namespace {

// Whether a key token's inside needs decoding; without escapes or control bytes it is its
// own text.
bool plain_key(std::string_view in) {
  for (const char c : in) {
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// One open container: what comes after each of its values depends on it.
struct Frame {
  bool object = false;
  std::uint32_t node = 0;        // path of the container itself
  std::uint32_t element = 0;     // arrays: path of the elements
  std::uint32_t hint = 0;        // objects: expected position of the next key
  std::size_t object_index = 0;  // objects only
};

}  // namespace

class JsonScanner {
 public:
  JsonScanner(std::string_view text, JsonScan&& reuse)
      : s_(text), n_(text.size()), table_(std::make_shared<JsonPathTable>()), scan_(std::move(reuse)) {
    scan_.items.clear();
    scan_.objects.members_.clear();
    scan_.objects.ranges_.clear();
    scan_.keys.clear();
    scan_.path_table.reset();
  }

  Result<JsonScan, std::uint64_t> run() {
    skip_white();
    if (pos_ == n_) return Err{std::uint64_t{0}};
    while (pos_ < n_) {
      const char c = s_[pos_];
      if (c != '{' && c != '[') return Err{std::uint64_t{pos_}};  // no top-level scalar
      if (!scan_top_value()) return Err{std::uint64_t{fail_}};
      skip_white();
    }
    scan_.path_table = std::move(table_);
    return std::move(scan_);
  }

 private:
  enum class Step { Value, Member, AfterValue, Done, Failed };

  void skip_white() {
    while (pos_ < n_ && kWhite[static_cast<unsigned char>(s_[pos_])]) ++pos_;
  }

  Step failed(std::size_t at) {
    fail_ = at;
    return Step::Failed;
  }

  // Offset of the quote closing a string whose opening quote is at `open`, or kNoPos.
  // A backslash escapes the byte after it, so a quote is escaped exactly when an odd run of
  // backslashes precedes it.
  std::size_t closing_quote(std::size_t open) const {
    std::size_t from = open + 1;
    const char* const b = s_.data();
    while (from < n_) {
      const void* q = std::memchr(b + from, '"', n_ - from);
      if (q == nullptr) return kNoPos;
      const auto p = static_cast<std::size_t>(static_cast<const char*>(q) - b);
      std::size_t k = p;
      while (k > open + 1 && b[k - 1] == '\\') --k;
      if (((p - k) & 1U) == 0) return p;
      from = p + 1;
    }
    return kNoPos;
  }

  void set_value_path(std::uint32_t node) {
    const std::uint32_t text = table_->text_of(node);
    path_id_ = text;
    path_ = table_->text(text);
  }

  void push_item(std::size_t start, std::size_t end, JsonKind kind) {
    scan_.items.push_back(JsonItem{owner_, path_, start, end, kind, path_id_});
  }

  std::vector<JsonMember>& staging(std::size_t depth) {
    if (staging_.size() <= depth) staging_.resize(depth + 1);
    return staging_[depth];
  }

  // Scans one top-level object or array. Nesting is kept on an explicit stack, bounded by
  // kMaxJsonDepth, so deep input can never exhaust the call stack.
  bool scan_top_value() {
    stack_.clear();
    owner_.reset();
    node_ = JsonPathTable::kRoot;
    Step step = Step::Value;
    for (;;) {
      switch (step) {
        case Step::Value: step = value(); break;
        case Step::Member: step = member(); break;
        case Step::AfterValue: step = after_value(); break;
        case Step::Done: return true;
        case Step::Failed: return false;
      }
    }
  }

  // One value at the position; node_ and owner_ are set for it.
  Step value() {
    skip_white();
    if (pos_ == n_) return failed(n_);
    switch (s_[pos_]) {
      case '"': {
        const std::size_t z = closing_quote(pos_);
        if (z == kNoPos) return failed(n_);
        set_value_path(node_);
        push_item(pos_, z + 1, JsonKind::String);
        pos_ = z + 1;
        return Step::AfterValue;
      }
      case '-': case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9': {
        // The number's form is not examined: only its span is kept.
        const std::size_t start = pos_;
        while (pos_ < n_ && kNumberByte[static_cast<unsigned char>(s_[pos_])]) ++pos_;
        set_value_path(node_);
        push_item(start, pos_, JsonKind::Number);
        return Step::AfterValue;
      }
      case 't': return literal("true", JsonKind::Boolean);
      case 'f': return literal("false", JsonKind::Boolean);
      case 'n': return literal("null", JsonKind::Null);
      case '[': {
        if (stack_.size() + 1 > kMaxJsonDepth) return failed(pos_);
        ++pos_;
        skip_white();
        if (pos_ < n_ && s_[pos_] == ']') {
          ++pos_;
          return Step::AfterValue;
        }
        const std::uint32_t element = table_->array_child(node_);
        stack_.push_back(Frame{false, node_, element, 0, 0});
        node_ = element;
        owner_.reset();
        return Step::Value;
      }
      case '{': {
        if (stack_.size() + 1 > kMaxJsonDepth) return failed(pos_);
        const std::size_t index = scan_.objects.ranges_.size();
        scan_.objects.ranges_.push_back({scan_.objects.members_.size(), 0});
        ++pos_;
        skip_white();
        if (pos_ < n_ && s_[pos_] == '}') {
          ++pos_;
          return Step::AfterValue;
        }
        staging(stack_.size()).clear();
        stack_.push_back(Frame{true, node_, 0, 0, index});
        return Step::Member;
      }
      default: return failed(pos_);
    }
  }

  // Only the literal is consumed: what follows it is judged by the enclosing container.
  Step literal(std::string_view word, JsonKind kind) {
    if (s_.compare(pos_, word.size(), word) != 0) return failed(pos_);
    set_value_path(node_);
    push_item(pos_, pos_ + word.size(), kind);
    pos_ += word.size();
    return Step::AfterValue;
  }

  // A key and its colon, in the object on top of the stack; the member's value comes next.
  Step member() {
    Frame& f = stack_.back();
    skip_white();
    if (pos_ == n_) return failed(n_);
    if (s_[pos_] != '"') return failed(pos_);
    const std::size_t key_start = pos_;
    const std::size_t z = closing_quote(pos_);
    if (z == kNoPos) return failed(n_);
    scan_.keys.push_back(JsonKeySpan{key_start, z + 1});
    std::string_view key = s_.substr(key_start + 1, z - key_start - 1);
    if (!plain_key(key)) {
      key_.clear();
      if (!decode_json_key_into(s_.substr(key_start, z + 1 - key_start), key_)) return failed(key_start);
      key = key_;
    }
    pos_ = z + 1;
    skip_white();
    if (pos_ == n_) return failed(n_);
    if (s_[pos_] != ':') return failed(pos_);
    ++pos_;
    node_ = table_->member_child(f.node, key, f.hint);
    auto& members = staging(stack_.size() - 1);
    owner_ = JsonOwner{f.object_index, members.size()};
    members.push_back(JsonMember{key_start, 0});
    return Step::Value;
  }

  // After a value: a comma, or the closing bracket of the container on top of the stack.
  Step after_value() {
    while (!stack_.empty()) {
      const Frame f = stack_.back();
      const std::size_t depth = stack_.size() - 1;
      if (f.object) staging_[depth].back().value_end = pos_;
      skip_white();
      if (pos_ == n_) return failed(n_);
      const char c = s_[pos_];
      if (c == ',') {
        ++pos_;
        if (f.object) return Step::Member;
        node_ = f.element;
        owner_.reset();
        return Step::Value;
      }
      // A comma just before the closing bracket fails there: it cannot begin a value.
      if (c != (f.object ? '}' : ']')) return failed(pos_);
      ++pos_;
      if (f.object) {
        // The members are complete: they join the flat list in one piece.
        auto& r = scan_.objects.ranges_[f.object_index];
        const auto& members = staging_[depth];
        r.begin = scan_.objects.members_.size();
        r.count = members.size();
        scan_.objects.members_.insert(scan_.objects.members_.end(), members.begin(), members.end());
      }
      node_ = f.node;
      stack_.pop_back();
    }
    return Step::Done;
  }

  std::string_view s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  std::size_t fail_ = 0;
  std::shared_ptr<JsonPathTable> table_;
  std::uint32_t node_ = JsonPathTable::kRoot;  // path of the value expected next
  std::string_view path_;
  std::uint32_t path_id_ = 0;
  std::optional<JsonOwner> owner_;
  std::string key_;  // a decoded key that had escapes
  std::vector<Frame> stack_;
  std::vector<std::vector<JsonMember>> staging_;  // members of each open object, by depth
  JsonScan scan_;
};

Result<JsonScan, std::uint64_t> scan_json(std::string_view text) { return JsonScanner(text, JsonScan{}).run(); }

Status<std::uint64_t> scan_json(std::string_view text, JsonScan& out) {
  auto r = JsonScanner(text, std::move(out)).run();
  if (!r.ok()) {
    out = JsonScan{};
    return Err{r.error()};
  }
  out = std::move(*r);
  return ok_unit;
}

std::optional<std::string> decode_json_key(std::string_view token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
  std::string out;
  if (!decode_json_key_into(token, out)) return std::nullopt;
  return out;
}

}  // namespace velisk::json
