#include "core/json/scan.h"

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/json/path_table.h"
#include "core/json/separator_counts.h"
#include "core/json/string_token.h"
#include "core/memory/big_buffer.h"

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

std::size_t JsonScan::path_footprint() const { return path_table ? path_table->footprint() : 0; }

std::size_t JsonScan::path_count() const { return path_table ? path_table->path_count() : 0; }

std::string JsonScan::path(std::uint32_t path_id) const {
  std::string out;
  append_path(out, path_id);
  return out;
}

void JsonScan::append_path(std::string& out, std::uint32_t path_id) const { path_table->append_path(out, path_id); }

std::size_t closing_quote(std::string_view text, std::size_t open) {
  const std::size_t n = text.size();
  const char* const b = text.data();
  std::size_t from = open + 1;
  while (from < n) {
    const void* q = std::memchr(b + from, '"', n - from);
    if (q == nullptr) return kNoPos;
    const auto p = static_cast<std::size_t>(static_cast<const char*>(q) - b);
    std::size_t k = p;
    while (k > open + 1 && b[k - 1] == '\\') --k;
    if (((p - k) & 1U) == 0) return p;
    from = p + 1;
  }
  return kNoPos;
}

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

// Where a scan writes: a list left null is not kept.
struct ScanTargets {
  std::vector<JsonItem>* items = nullptr;
  std::vector<JsonValue>* values = nullptr;
  std::vector<JsonOwner>* owners = nullptr;  // one per value
  JsonObjects* objects = nullptr;
  std::vector<JsonKeySpan>* keys = nullptr;
  JsonValueSink* sink = nullptr;
  JsonValueIndex* index = nullptr;  // its values and keys
  JsonPathLimits limits;
};

class JsonScanner {
 public:
  // With no target the scan only checks the text: the same faults at the
  // same offsets, but nothing is kept (a document being opened needs no more).
  JsonScanner(std::string_view text, ScanTargets targets)
      : s_(text),
        n_(text.size()),
        to_(targets),
        paths_(to_.items != nullptr || to_.values != nullptr || to_.sink != nullptr || to_.index != nullptr),
        table_(paths_ ? std::make_shared<JsonPathTable>(to_.limits) : nullptr) {
    if (to_.items) to_.items->clear();
    if (to_.values) to_.values->clear();
    if (to_.owners) to_.owners->clear();
    if (to_.objects) {
      to_.objects->members_.clear();
      to_.objects->ranges_.clear();
    }
    if (to_.keys) to_.keys->clear();
    if (to_.index) {
      to_.index->values_.clear();
      to_.index->keys_.clear();
    }
  }

  Status<std::uint64_t> run() {
    skip_white();
    if (pos_ == n_) return Err{std::uint64_t{0}};
    while (pos_ < n_) {
      const char c = s_[pos_];
      if (c != '{' && c != '[') return Err{std::uint64_t{pos_}};  // no top-level scalar
      if (!scan_top_value()) return Err{std::uint64_t{fail_}};
      skip_white();
    }
    return ok_unit;
  }

  std::shared_ptr<JsonPathTable> take_table() { return std::move(table_); }

 private:
  enum class Step { Value, Member, AfterValue, Done, Failed };

  void skip_white() {
    while (pos_ < n_ && kWhite[static_cast<unsigned char>(s_[pos_])]) ++pos_;
  }

  Step failed(std::size_t at) {
    fail_ = at;
    return Step::Failed;
  }

  std::size_t closing_quote(std::size_t open) const { return json::closing_quote(s_, open); }

  void push_item(std::size_t start, std::size_t end, JsonKind kind) {
    if (!paths_) return;
    if (node_ == JsonPathTable::kNone) {
      // Past the table's limits, which only a streaming scan sets.
      if (to_.sink) to_.sink->value(JsonValue{start, end, JsonPathTable::kNone, kind});
      return;
    }
    const std::uint32_t path = table_->path_of(node_);
    if (to_.items) to_.items->push_back(JsonItem{owner_, path, start, end, kind});
    if (to_.values) to_.values->push_back(JsonValue{start, end, path, kind});
    if (to_.owners) to_.owners->push_back(owner_.value_or(JsonOwner{JsonValueScan::kNoObject, 0}));
    if (to_.sink) to_.sink->value(JsonValue{start, end, path, kind});
    if (to_.index)
      to_.index->values_.push_back(
          JsonValueIndex::Value{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), path});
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
        push_item(pos_, z + 1, JsonKind::String);
        pos_ = z + 1;
        return Step::AfterValue;
      }
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        // The number's form is not examined: only its span is kept.
        const std::size_t start = pos_;
        while (pos_ < n_ && kNumberByte[static_cast<unsigned char>(s_[pos_])]) ++pos_;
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
        const std::uint32_t element = paths_ ? table_->array_child(node_) : 0;
        stack_.push_back(Frame{false, node_, element, 0, 0});
        node_ = element;
        owner_.reset();
        return Step::Value;
      }
      case '{': {
        if (stack_.size() + 1 > kMaxJsonDepth) return failed(pos_);
        const std::size_t index = to_.objects ? to_.objects->ranges_.size() : 0;
        if (to_.objects) to_.objects->ranges_.push_back({to_.objects->members_.size(), 0});
        ++pos_;
        skip_white();
        if (pos_ < n_ && s_[pos_] == '}') {
          ++pos_;
          return Step::AfterValue;
        }
        if (to_.objects) staging(stack_.size()).clear();
        stack_.push_back(Frame{true, node_, 0, 0, index});
        return Step::Member;
      }
      default: return failed(pos_);
    }
  }

  // Only the literal is consumed: what follows it is judged by the enclosing container.
  Step literal(std::string_view word, JsonKind kind) {
    if (s_.compare(pos_, word.size(), word) != 0) return failed(pos_);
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
    if (to_.keys) to_.keys->push_back(JsonKeySpan{key_start, z + 1});
    if (to_.index) to_.index->keys_.push_back(static_cast<std::uint32_t>(key_start));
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
    if (paths_) node_ = table_->member_child(f.node, key, f.hint);
    if (to_.objects) {
      auto& members = staging(stack_.size() - 1);
      owner_ = JsonOwner{f.object_index, members.size()};
      members.push_back(JsonMember{key_start, 0});
    }
    return Step::Value;
  }

  // After a value: a comma, or the closing bracket of the container on top of the stack.
  Step after_value() {
    while (!stack_.empty()) {
      const Frame f = stack_.back();
      const std::size_t depth = stack_.size() - 1;
      if (f.object && to_.objects) staging_[depth].back().value_end = pos_;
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
      if (f.object && to_.objects) {
        // The members are complete: they join the flat list in one piece.
        auto& r = to_.objects->ranges_[f.object_index];
        const auto& members = staging_[depth];
        r.begin = to_.objects->members_.size();
        r.count = members.size();
        to_.objects->members_.insert(to_.objects->members_.end(), members.begin(), members.end());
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
  ScanTargets to_;
  bool paths_ = false;  // whether values are kept, with their paths
  std::shared_ptr<JsonPathTable> table_;
  std::uint32_t node_ = JsonPathTable::kRoot;  // path of the value expected next
  std::optional<JsonOwner> owner_;
  std::string key_;  // a decoded key that had escapes
  std::vector<Frame> stack_;
  std::vector<std::vector<JsonMember>> staging_;  // members of each open object, by depth
};

namespace {

ScanTargets targets_of(JsonScan& scan) {
  ScanTargets to;
  to.items = &scan.items;
  to.objects = &scan.objects;
  to.keys = &scan.keys;
  return to;
}

}  // namespace

Result<JsonScan, std::uint64_t> scan_json(std::string_view text) {
  JsonScan scan;
  if (auto r = scan_json(text, scan); !r) return Err{r.error()};
  return scan;
}

Status<std::uint64_t> check_json(std::string_view text) { return JsonScanner(text, ScanTargets{}).run(); }

Status<std::uint64_t> scan_json(std::string_view text, JsonScan& out) {
  out.path_table.reset();
  JsonScanner scanner(text, targets_of(out));
  if (auto r = scanner.run(); !r) {
    out = JsonScan{};
    return Err{r.error()};
  }
  out.path_table = scanner.take_table();
  return ok_unit;
}

Status<std::uint64_t> scan_json_values(std::string_view text, JsonValueParts parts, JsonValueScan& out) {
  out.path_table.reset();
  ScanTargets to;
  to.values = &out.values;
  if (parts.owners) {
    to.owners = &out.owners;
    to.objects = &out.objects;
  } else {
    out.owners.clear();
    out.objects = JsonObjects{};
  }
  if (parts.keys)
    to.keys = &out.keys;
  else
    out.keys.clear();
  JsonScanner scanner(text, to);
  if (auto r = scanner.run(); !r) {
    out = JsonValueScan{};
    return Err{r.error()};
  }
  out.path_table = scanner.take_table();
  return ok_unit;
}

Result<std::shared_ptr<const JsonPathTable>, std::uint64_t> stream_json_values(std::string_view text,
                                                                               const JsonPathLimits& limits,
                                                                               JsonValueSink& sink) {
  ScanTargets to;
  to.sink = &sink;
  to.limits = limits;
  JsonScanner scanner(text, to);
  if (auto r = scanner.run(); !r) return Err{r.error()};
  return std::shared_ptr<const JsonPathTable>(scanner.take_table());
}

void JsonObjects::reserve(std::size_t members, std::size_t objects) {
  memory::reserve_large_pages(members_, members);
  memory::reserve_large_pages(ranges_, objects);
}

std::size_t JsonValueScan::path_count() const { return path_table ? path_table->path_count() : 0; }

std::string JsonValueScan::path(std::uint32_t path_id) const {
  std::string out;
  path_table->append_path(out, path_id);
  return out;
}

Status<std::uint64_t> index_json(std::string_view text, JsonValueIndex& out) {
  out.path_table_.reset();
  if (text.size() > JsonValueIndex::kMaxText) {
    out = JsonValueIndex{};
    return Err{std::uint64_t{JsonValueIndex::kMaxText}};
  }
  const SeparatorCounts n = count_separators(text);
  try {
    memory::reserve_large_pages(out.values_, n.openers);
    memory::reserve_large_pages(out.keys_, n.colons);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ScanTargets to;
  to.index = &out;
  JsonScanner scanner(text, to);
  if (auto r = scanner.run(); !r) {
    out = JsonValueIndex{};
    return Err{r.error()};
  }
  out.path_table_ = scanner.take_table();
  return ok_unit;
}

namespace {

// The whole pages inside a large list's room go back to the system; the list
// itself stays as it is, and is freed next. Small lists live among others in
// malloc's heaps and are left alone.
template <class T>
void discard_pages(const std::vector<T>& list) noexcept {
#if defined(__linux__) && defined(MADV_DONTNEED)
  constexpr std::size_t kWorthIt = std::size_t{1} << 20;
  const std::size_t bytes = list.capacity() * sizeof(T);
  if (bytes < kWorthIt) return;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(list.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes) & ~(page - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)list;
#endif
}

}  // namespace

JsonValueIndex::~JsonValueIndex() {
  discard_pages(values_);
  discard_pages(keys_);
}

std::size_t JsonValueIndex::path_count() const { return path_table_ ? path_table_->path_count() : 0; }

std::string JsonValueIndex::path(std::uint32_t path_id) const {
  std::string out;
  path_table_->append_path(out, path_id);
  return out;
}

std::size_t JsonValueIndex::footprint() const {
  return values_.capacity() * sizeof(Value) + keys_.capacity() * sizeof(std::uint32_t) +
         (path_table_ ? path_table_->footprint() : 0);
}

std::optional<std::string> decode_json_key(std::string_view token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
  std::string out;
  if (!decode_json_key_into(token, out)) return std::nullopt;
  return out;
}

}  // namespace velisk::json
