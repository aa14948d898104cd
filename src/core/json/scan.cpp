#include "core/json/scan.h"

#include <array>
#include <cstring>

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `p` of `s`, or -1.
long hex4(std::string_view s, std::size_t p) {
  if (p + 4 > s.size()) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int h = hex_value(s[p + i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Appends the decoded content of a string token's inside (without its quotes) to `out`.
// False for a raw control character, a bad escape or a lone surrogate.
bool decode_string_into(std::string_view in, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    // Plain bytes are copied in runs.
    std::size_t j = i;
    while (j < n && in[j] != '\\' && static_cast<unsigned char>(in[j]) >= 0x20) ++j;
    out.append(in.substr(i, j - i));
    i = j;
    if (i == n) break;
    if (in[i] != '\\') return false;  // raw control character
    if (i + 1 >= n) return false;
    const char e = in[i + 1];
    i += 2;
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        const long hi = hex4(in, i);
        if (hi < 0) return false;
        i += 4;
        if (hi >= 0xDC00 && hi <= 0xDFFF) return false;  // a low surrogate alone
        if (hi >= 0xD800 && hi <= 0xDBFF) {
          if (i + 2 > n || in[i] != '\\' || in[i + 1] != 'u') return false;
          const long lo = hex4(in, i + 2);
          if (lo < 0xDC00 || lo > 0xDFFF) return false;
          i += 6;
          append_utf8(out, static_cast<char32_t>(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00)));
        } else {
          append_utf8(out, static_cast<char32_t>(hi));
        }
        break;
      }
      default: return false;
    }
  }
  return true;
}

// One open container: what comes after each of its values depends on it.
struct Frame {
  bool object = false;
  std::size_t object_index = 0;  // objects only
  std::size_t path_len = 0;      // length of the container's own path in the path buffer
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text), n_(text.size()) {}

  Result<JsonScan, std::uint64_t> run() {
    skip_white();
    if (pos_ == n_) return Err{std::uint64_t{0}};
    while (pos_ < n_) {
      const char c = s_[pos_];
      if (c != '{' && c != '[') return Err{std::uint64_t{pos_}};  // no top-level scalar
      path_.clear();
      if (!scan_top_value()) return Err{std::uint64_t{fail_}};
      skip_white();
    }
    return std::move(scan_);
  }

 private:
  void skip_white() {
    while (pos_ < n_ && kWhite[static_cast<unsigned char>(s_[pos_])]) ++pos_;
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

  void push_item(std::size_t start, std::size_t end, JsonKind kind) {
    scan_.items.push_back(JsonItem{owner_, path_, start, end, kind});
  }

  enum class Step { Value, Member, AfterValue, Done, Failed };

  Step failed(std::size_t at) {
    fail_ = at;
    return Step::Failed;
  }

  // Scans one top-level object or array. Nesting is kept on an explicit stack, bounded by
  // kMaxJsonDepth, so deep input can never exhaust the call stack.
  bool scan_top_value() {
    stack_.clear();
    owner_.reset();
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

  // One value at the position, with the path and owner already set for it.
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
      case '-': case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9': {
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
        stack_.push_back(Frame{false, 0, path_.size()});
        path_.append("[]");
        owner_.reset();
        return Step::Value;
      }
      case '{': {
        if (stack_.size() + 1 > kMaxJsonDepth) return failed(pos_);
        const std::size_t index = scan_.objects.size();
        scan_.objects.emplace_back();
        ++pos_;
        skip_white();
        if (pos_ < n_ && s_[pos_] == '}') {
          ++pos_;
          return Step::AfterValue;
        }
        stack_.push_back(Frame{true, index, path_.size()});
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
    const Frame& f = stack_.back();
    skip_white();
    if (pos_ == n_) return failed(n_);
    if (s_[pos_] != '"') return failed(pos_);
    const std::size_t key_start = pos_;
    const std::size_t z = closing_quote(pos_);
    if (z == kNoPos) return failed(n_);
    scan_.keys.push_back(JsonKeySpan{key_start, z + 1});
    path_.resize(f.path_len);
    if (f.path_len != 0) path_.push_back('.');
    if (!decode_string_into(s_.substr(key_start + 1, z - key_start - 1), path_)) return failed(key_start);
    pos_ = z + 1;
    skip_white();
    if (pos_ == n_) return failed(n_);
    if (s_[pos_] != ':') return failed(pos_);
    ++pos_;
    auto& members = scan_.objects[f.object_index];
    owner_ = JsonOwner{f.object_index, members.size()};
    members.push_back(JsonMember{key_start, 0});
    return Step::Value;
  }

  // After a value: a comma, or the closing bracket of the container on top of the stack.
  Step after_value() {
    while (!stack_.empty()) {
      const Frame f = stack_.back();
      if (f.object) scan_.objects[f.object_index].back().value_end = pos_;
      skip_white();
      if (pos_ == n_) return failed(n_);
      const char c = s_[pos_];
      if (c == ',') {
        ++pos_;
        if (f.object) return Step::Member;
        path_.resize(f.path_len + 2);  // the element path "[]" of this array
        owner_.reset();
        return Step::Value;
      }
      // A comma just before the closing bracket fails there: it cannot begin a value.
      if (c != (f.object ? '}' : ']')) return failed(pos_);
      ++pos_;
      path_.resize(f.path_len);
      stack_.pop_back();
    }
    return Step::Done;
  }

  std::string_view s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  std::size_t fail_ = 0;
  std::string path_;
  std::optional<JsonOwner> owner_;
  std::vector<Frame> stack_;
  JsonScan scan_;
};

}  // namespace

Result<JsonScan, std::uint64_t> scan_json(std::string_view text) { return Scanner(text).run(); }

std::optional<std::string> decode_json_key(std::string_view token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
  std::string out;
  if (!decode_string_into(token.substr(1, token.size() - 2), out)) return std::nullopt;
  return out;
}

}  // namespace velisk::json
