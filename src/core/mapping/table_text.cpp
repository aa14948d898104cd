#include "core/mapping/table_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "core/addresses/address.h"
#include "core/mapping/lookup_keys.h"
#include "core/patterns/detection_patterns.h"

namespace velisk {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool is_formula_start(char c) {
  return c == '\'' || c == '+' || c == '-' || c == '=' || c == '@' || c == '\t' || c == '\r';
}

// `value` with its double quotes doubled.
void append_escaped(std::string& out, std::string_view value) {
  for (std::size_t q; (q = value.find('"')) != std::string_view::npos;) {
    out.append(value.substr(0, q + 1));
    out.push_back('"');
    value.remove_prefix(q + 1);
  }
  out.append(value);
}

void append_quoted(std::string& out, std::string_view value) {
  out.push_back('"');
  append_escaped(out, value);
  out.push_back('"');
}

// An identifier or original value, with the apostrophe that keeps a
// spreadsheet from reading it as a formula.
void append_guarded(std::string& out, std::string_view value) {
  out.push_back('"');
  if (!value.empty() && is_formula_start(value.front())) out.push_back('\'');
  append_escaped(out, value);
  out.push_back('"');
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Seed> seed_of_cell(std::string_view cell) {
  if (cell.size() != 64) return std::nullopt;
  Seed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) {
    const int hi = hex_digit(cell[2 * i]), lo = hex_digit(cell[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    seed[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return seed;
}

bool is_accepted_kind(std::string_view kind) {
  return kind.starts_with("num:") || kind == "rand:chiffres" || kind == "rand:lettres" || kind == "rand:alphanum" ||
         kind == "mot" || kind == "mac" || kind == "eui64" || kind == "ip";
}

// The kind of a row without a type: "mot", or "num:" + the identifier less
// its trailing digits.
void infer_kind(std::string_view identifier, std::string& kind) {
  std::size_t end = identifier.size();
  while (end > 0 && identifier[end - 1] >= '0' && identifier[end - 1] <= '9') --end;
  if (end == identifier.size()) {
    kind = "mot";
    return;
  }
  kind = "num:";
  kind.append(identifier.substr(0, end));
}

bool same_address(std::string_view a, std::string_view b) {
  const auto ka = address_key(a);
  if (!ka) return false;
  const auto kb = address_key(b);
  return kb && *ka == *kb;
}

// Splits a text into records of cells. Only the first three cells of a
// record are kept (nothing reads further); the others are counted. A cell
// that is one stretch of the text (most are) is a view into it; only cells
// that lose quotes inside them are copied.
class RecordScanner {
 public:
  RecordScanner(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {
    special_['"'] = special_['\n'] = special_['\r'] = true;
    special_[static_cast<unsigned char>(delimiter)] = true;
  }

  // The next record; false at the end of the text.
  bool next() {
    count_ = 0;
    for (auto& c : cells_) c.clear();
    cell_ = &cells_[0];
    bool in_quotes = false;
    const std::size_t n = text_.size();
    while (pos_ < n) {
      if (in_quotes) {
        const std::size_t q = text_.find('"', pos_);
        if (q == std::string_view::npos) {
          append(pos_, n);
          pos_ = n;
          break;
        }
        append(pos_, q);
        if (q + 1 < n && text_[q + 1] == '"') {
          append(q, q + 1);
          pos_ = q + 2;
        } else {
          in_quotes = false;
          pos_ = q + 1;
        }
        continue;
      }
      std::size_t j = pos_;
      while (j < n && !special_[static_cast<unsigned char>(text_[j])]) ++j;
      append(pos_, j);
      if (j == n) {
        pos_ = n;
        break;
      }
      const char c = text_[j];
      pos_ = j + 1;
      if (c == '"') {
        in_quotes = true;
      } else if (c == delimiter_) {
        end_cell();
      } else {
        if (c == '\r' && pos_ < n && text_[pos_] == '\n') ++pos_;
        end_cell();
        return true;
      }
    }
    // The end of the text ends a record only when the record holds something.
    if (count_ > 0 || (cell_ && !cell_->text().empty())) {
      end_cell();
      return true;
    }
    return false;
  }

  std::size_t count() const { return count_; }
  std::string_view cell(std::size_t i) const { return cells_[i].text(); }

 private:
  struct Cell {
    std::string_view view;  // the cell while it is one stretch of the text
    std::string copy;       // the cell once it is not
    bool copied = false;
    std::string_view text() const { return copied ? std::string_view(copy) : view; }
    void clear() {
      view = {};
      copy.clear();
      copied = false;
    }
    void append(std::string_view piece) {
      if (!copied && view.empty()) {
        view = piece;
        return;
      }
      if (!copied) {
        copy.assign(view);
        copied = true;
      }
      copy.append(piece);
    }
  };

  void append(std::size_t from, std::size_t to) {
    if (cell_ && to > from) cell_->append(text_.substr(from, to - from));
  }
  void end_cell() {
    ++count_;
    cell_ = count_ < cells_.size() ? &cells_[count_] : nullptr;
  }

  std::string_view text_;
  char delimiter_;
  std::size_t pos_ = 0;
  std::array<bool, 256> special_{};
  std::array<Cell, 3> cells_;
  Cell* cell_ = nullptr;
  std::size_t count_ = 0;
};

// The unsigned decimal number that `digits` spells, when it fits in 64 bits.
std::optional<std::uint64_t> decimal_u64(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// An identifier of kind "ip": IPv4 dotted decimal without leading zeros, or IPv6 text.
std::optional<IpAddress> standard_ip(std::string_view text) {
  if (auto v6 = parse_ipv6_text(text)) return v6;
  auto ip = parse_ip(text);
  if (!ip || ip->v6 || format_ip(*ip) != text) return std::nullopt;
  return ip;
}

template <std::size_t N>
std::array<std::uint8_t, N> first_bytes(const HardwareAddress& a) {
  std::array<std::uint8_t, N> out;
  std::copy_n(a.storage.begin(), N, out.begin());
  return out;
}

void replay_address(MappingTable& table, const TableEntryView& e) {
  if (e.kind == "mac") {
    const auto original = parse_mac(e.original), identifier = parse_mac(e.replacement);
    if (!original || !identifier) return;
    table.mac_map().insert(first_bytes<6>(*original), first_bytes<6>(*identifier));
    table.mac_used().insert(first_bytes<6>(*identifier));
  } else if (e.kind == "eui64") {
    const auto original = parse_eui64(e.original), identifier = parse_eui64(e.replacement);
    if (!original || !identifier) return;
    table.eui64_map().insert(first_bytes<8>(*original), first_bytes<8>(*identifier));
    table.eui64_used().insert(first_bytes<8>(*identifier));
  } else {
    const auto original = parse_ip(e.original);
    const auto identifier = standard_ip(e.replacement);
    if (original && identifier) table.ip_map().insert(*original, *identifier);
  }
}

// Rebuilds the indexes from the entries: in the groups the first row of a key
// keeps it, in the address maps the last row of an original address does.
void replay(MappingTable& table) {
  const TableEntries& entries = table.entries();
  std::vector<std::size_t> address_rows;
  std::string_view group_kind;
  TableGroup* group = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TableEntryView e = entries[i];
    const bool numbered = e.kind.starts_with("num:");
    if (!numbered && !e.kind.starts_with("rand:") && e.kind != "mot") {
      address_rows.push_back(i);
      continue;
    }
    // Rows of one kind usually come in a row.
    if (!group || e.kind != group_kind) {
      group = &table.group(e.kind);
      group_kind = e.kind;
    }
    if (e.kind == "mot") {
      group->by_value.insert(e.original, e.replacement);
      continue;
    }
    if (numbered) {
      const std::string_view text = e.kind.substr(4);
      // The largest number has no successor to raise the counter to; held
      // there, the counter would make every other row's number count for
      // nothing. Issuing steps over that token as over any used one.
      if (e.replacement.size() > text.size() && e.replacement.starts_with(text))
        if (const auto n = decimal_u64(e.replacement.substr(text.size()));
            n && *n != std::numeric_limits<std::uint64_t>::max() && *n + 1 > group->next_number)
          group->next_number = *n + 1;
    }
    group->used.insert(e.replacement);
    for (const auto& key : lookup_keys(e.original)) group->by_value.insert(key, e.replacement);
    // A detected value was found under its detection's key too.
    if (numbered)
      if (auto key = whole_detection_key(e.original)) group->by_value.insert(*key, e.replacement);
  }
  // The maps keep the first value they get: walking backwards, that is the last row's.
  for (auto it = address_rows.rbegin(); it != address_rows.rend(); ++it) replay_address(table, entries[*it]);
}

}  // namespace

std::string quote_table_cell(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 3);
  append_guarded(out, value);
  return out;
}

std::string_view strip_formula_guard(std::string_view cell) {
  if (cell.size() >= 2 && cell[0] == '\'' && is_formula_start(cell[1])) cell.remove_prefix(1);
  return cell;
}

bool is_plain_text(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c != 0x7F && c != 0xC2) continue;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0x7F) return false;
    // U+0080 to U+009F: C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0x9F) return false;
  }
  return true;
}

std::string write_table_text(const MappingTable& table) {
  std::string out;
  append_table_text(out, table);
  return out;
}

void append_table_text(std::string& out, const MappingTable& table) {
  const TableEntries& entries = table.entries();
  // Quotes, guards and separators: 12 bytes a row, more only for doubled quotes.
  std::size_t size = kTableTextHeader.size() + 2 + 64 + 2 + 4 + kSeedRowType.size() + 4;
  for (const TableEntryView e : entries) size += e.kind.size() + e.replacement.size() + e.original.size() + 12;
  out.reserve(out.size() + size);

  out.append(kTableTextHeader).append("\r\n");
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::uint8_t b : table.seed()) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  out.append("\";\"\";");
  append_quoted(out, kSeedRowType);
  out.append("\r\n");

  for (const TableEntryView e : entries) {
    append_guarded(out, e.replacement);
    out.push_back(';');
    append_guarded(out, e.original);
    out.push_back(';');
    append_quoted(out, e.kind);
    out.append("\r\n");
  }
}

std::optional<ParsedTable> parse_table_text(std::string_view text, const Seed& fallback_seed) {
  while (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());

  const std::string_view first_line = text.substr(0, text.find('\n'));
  char delimiter;
  if (first_line.find(';') != std::string_view::npos)
    delimiter = ';';
  else if (first_line.find(',') != std::string_view::npos)
    delimiter = ',';
  else if (first_line.find('\t') != std::string_view::npos)
    delimiter = '\t';
  else
    return std::nullopt;

  RecordScanner records(text, delimiter);
  records.next();  // the header, whatever it holds

  TableEntries entries;
  std::optional<Seed> seed;
  std::uint64_t ignored = 0;
  std::string inferred;
  while (records.next()) {
    if (records.count() < 2) continue;
    const std::string_view first = records.cell(0);
    if (first.empty()) continue;
    std::string_view kind;
    if (records.count() >= 3 && !records.cell(2).empty()) {
      kind = records.cell(2);
    } else {
      // The program writes every row with its type: a row without one was
      // made by hand or by a spreadsheet, and control characters in it are
      // bytes that were never a table.
      if (!is_plain_text(first) || !is_plain_text(records.cell(1))) continue;
      infer_kind(first, inferred);
      kind = inferred;
    }
    if (kind == kSeedRowType) {
      seed = seed_of_cell(first);
      continue;
    }
    if (!is_accepted_kind(kind)) continue;
    const std::string_view identifier = strip_formula_guard(first);
    const std::string_view original = strip_formula_guard(records.cell(1));
    if (identifier == original || same_address(identifier, original)) {
      ++ignored;
      continue;
    }
    entries.append(kind, identifier, original);
  }
  if (entries.empty() && !seed) return std::nullopt;

  ParsedTable parsed{MappingTable(seed.value_or(fallback_seed), std::move(entries)), ignored};
  replay(parsed.table);
  return parsed;
}

}  // namespace velisk
