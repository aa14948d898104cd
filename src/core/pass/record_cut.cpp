#include "core/pass/record_cut.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/lines/lines.h"
#include "core/memory/huge_pages.h"

namespace velisk::pass {
namespace {

using split::SplitRecord;

// The text's breaks are counted in pieces of at most this many bytes, on one
// thread too, so that a cancel is heard between them.
constexpr std::uint64_t kPiece = std::uint64_t{8} << 20;

struct Stretch {
  std::size_t start = 0;  // a line start
  std::size_t end = 0;
  std::vector<SplitRecord> records;  // line numbers from the stretch's first line
  std::uint64_t lines = 0;           // line breaks in [start, end)
};

std::size_t record_start(std::string_view text, const SplitRecord& r) {
  return static_cast<std::size_t>(r.text.data() - text.data());
}
std::size_t record_next(std::string_view text, const SplitRecord& r) {
  return record_start(text, r) + r.text.size() + r.terminator.size();
}

// Stretches of about `bytes`, each ending after a line feed, where a line always starts.
std::vector<Stretch> stretches_of(std::string_view text, std::uint64_t bytes) {
  std::vector<Stretch> stretches;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at + static_cast<std::size_t>(std::min<std::uint64_t>(bytes, text.size() - at));
    if (end < text.size()) {
      const void* lf = std::memchr(text.data() + end - 1, '\n', text.size() - (end - 1));
      end = lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    stretches.push_back({at, end, {}, 0});
    at = end;
  }
  return stretches;
}

class Cut {
 public:
  Cut(std::string_view text, const split::SplitShape& shape, std::vector<SplitRecord>& out, Driver& driver)
      : text_(text), shape_(shape), out_(out), driver_(driver), stretches_(stretches_of(text, driver.cut_bytes())) {}

  bool run() {
    if (!go_on()) return false;
    if (stretches_.size() <= 1)
      return split::split_records(text_, shape_, out_, [this](std::uint64_t bytes) {
        return driver_.control().driver_thread().alive(bytes);
      });
    if (!cut_stretches()) return false;
    join_stretches();
    return true;
  }

 private:
  bool go_on() const { return driver_.control().go_on(); }
  // Inside the tasks: the driver's thread turns a cancel into a stop.
  bool stopped() const { return driver_.control().stopped(); }
  std::string_view piece(const Stretch& s) const { return text_.substr(s.start, s.end - s.start); }

  // Each stretch cut on its own, as if a record began at its start.
  bool cut_stretches() {
    driver_.tasks(stretches_.size(), [&](std::size_t k) {
      Stretch& s = stretches_[k];
      s.lines = lines::break_count(piece(s));
      s.records.reserve(static_cast<std::size_t>(s.lines) + 1);
      memory::advise_huge_pages(s.records.data(), s.records.capacity() * sizeof(SplitRecord));
      split::RecordReader reader(text_.substr(s.start), shape_);
      while (!stopped()) {
        auto r = reader.next();
        if (!r || record_start(text_, *r) >= s.end) break;
        s.records.push_back(*r);
      }
    });
    return go_on();
  }

  // The first of the stretch's records that starts at `at` or after, from `from` on.
  std::vector<SplitRecord>::iterator first_from(Stretch& s, std::vector<SplitRecord>::iterator from,
                                                std::size_t at) const {
    return std::lower_bound(from, s.records.end(), at,
                            [&](const SplitRecord& r, std::size_t a) { return record_start(text_, r) < a; });
  }

  // The last record before took the stretch's first lines: the records from
  // where it ended, cut again up to the first start both cuts share. Answers
  // where the stretch's own records go on, or none when the stretch is all taken.
  std::optional<std::vector<SplitRecord>::iterator> resume(Stretch& s) {
    auto it = first_from(s, s.records.begin(), next_);
    if (it != s.records.end() && record_start(text_, *it) == next_) return it;
    const SplitRecord& last = out_.back();
    const std::uint64_t first_line = last.line_no + lines::break_count(last.text) + (last.terminator.empty() ? 0 : 1);
    split::RecordReader reader(text_.substr(next_), shape_);
    while (auto r = reader.next()) {
      const std::size_t at = record_start(text_, *r);
      it = first_from(s, it, at);
      if ((it != s.records.end() && record_start(text_, *it) == at) || at >= s.end) break;
      r->line_no += first_line - 1;
      out_.push_back(*r);
      next_ = record_next(text_, *r);
    }
    if (next_ >= s.end) return std::nullopt;
    return it;
  }

  void join_stretches() {
    out_.clear();
    next_ = 0;
    std::uint64_t line_base = 0;  // lines before the current stretch
    for (Stretch& s : stretches_) {
      const std::uint64_t lines = s.lines;
      if (next_ > s.start) {
        const auto from = resume(s);
        if (!from) {
          line_base += lines;
          continue;
        }
        s.records.erase(s.records.begin(), *from);
      }
      for (SplitRecord& r : s.records) {
        r.line_no += line_base;
        out_.push_back(r);
      }
      if (!s.records.empty()) next_ = record_next(text_, s.records.back());
      line_base += lines;
      std::vector<SplitRecord>().swap(s.records);
    }
  }

  std::string_view text_;
  const split::SplitShape& shape_;
  std::vector<SplitRecord>& out_;
  Driver& driver_;
  std::vector<Stretch> stretches_;
  std::size_t next_ = 0;  // where the next record starts, while joining
};

}  // namespace

bool cut_records(std::string_view text, const split::SplitShape& split_shape, std::vector<SplitRecord>& out,
                 Driver& driver) {
  return Cut(text, split_shape, out, driver).run();
}

std::uint64_t RecordList::block_start(std::size_t b) const {
  if (lines_) return block_starts_[b];
  return static_cast<std::uint64_t>(records_[b].text.data() - text_.data());
}

RecordList::Record RecordList::at(std::size_t i) const {
  Cursor cursor(*this);
  return cursor.at(i);
}

void RecordList::Cursor::seek(std::size_t i) {
  next_ = i - i % kBlock;
  pos_ = static_cast<std::size_t>(list_.block_starts_[i / kBlock]);
  while (next_ < i) read();
}

// Short lines are found in a window of 64 bytes whose breaks are known, not
// by a search set up anew for each.
std::size_t RecordList::Cursor::next_break() {
  const std::string_view t = list_.text_;
  std::size_t from = pos_;
  if (from >= t.size()) return t.size();
  if (from < window_ || from - window_ >= 64) {
    window_ = from;
    breaks_ = lines::break_bits(t, window_);
  }
  for (;;) {
    const std::uint64_t ahead = breaks_ & (~std::uint64_t{0} << (from - window_));
    if (ahead != 0) return window_ + static_cast<std::size_t>(__builtin_ctzll(ahead));
    if (t.size() - window_ <= 64) return t.size();
    window_ += 64;
    breaks_ = lines::break_bits(t, window_);
    from = window_;
  }
}

void RecordList::Cursor::read() {
  const std::string_view t = list_.text_;
  const std::size_t brk = next_break();
  const std::size_t term = brk < t.size() ? lines::break_length(t, brk) : 0;
  line_.text = t.substr(pos_, brk - pos_);
  line_.terminator = t.substr(brk, term);
  line_.line_no = ++next_;  // a line's record: its number is its place
  pos_ = brk + term;
}

namespace {

// Where every kBlock-th line starts, the text cut into stretches on the
// driver's threads: their lines are counted first, so that each knows the
// number of its first line.
bool cut_lines(std::string_view text, std::vector<std::uint64_t>& starts, std::size_t& count, Driver& driver) {
  const bool one_thread = !driver.shares_units();
  std::vector<Stretch> stretches = stretches_of(text, std::min(kPiece, driver.cut_bytes()));
  RunControl& control = driver.control();
  driver.tasks(stretches.size(), [&](std::size_t k) {
    if (one_thread && !control.driver_thread().alive(stretches[k].start)) return;
    stretches[k].lines = lines::break_count(text.substr(stretches[k].start, stretches[k].end - stretches[k].start));
  });
  if (!control.go_on()) return false;
  std::vector<std::uint64_t> before(stretches.size() + 1, 0);
  for (std::size_t k = 0; k < stretches.size(); ++k) before[k + 1] = before[k] + stretches[k].lines;
  // A last line without a break is a record too.
  const bool open_end = !text.empty() && text.back() != '\n' && text.back() != '\r';
  count = static_cast<std::size_t>(before.back()) + (open_end ? 1 : 0);
  starts.assign((count + RecordList::kBlock - 1) / RecordList::kBlock, 0);
  driver.tasks(stretches.size(), [&](std::size_t k) {
    if (one_thread && !control.driver_thread().alive(stretches[k].start)) return;
    lines::LineCursor cursor(text, stretches[k].start);
    const std::size_t end = k + 1 == stretches.size() ? count : static_cast<std::size_t>(before[k + 1]);
    for (std::size_t i = static_cast<std::size_t>(before[k]); i < end; ++i) {
      if (i % RecordList::kBlock == 0) {
        if (!one_thread && control.stopped()) return;
        starts[i / RecordList::kBlock] = cursor.pos;
      }
      if (!lines::next_line(cursor)) break;
    }
  });
  return control.go_on();
}

}  // namespace

bool cut_record_list(std::string_view text, const split::SplitShape& split_shape, RecordList& out, Driver& driver) {
  out.text_ = text;
  out.count_ = 0;
  out.block_starts_.clear();
  out.records_.clear();
  // Without a quote to join lines with, every line is a record.
  out.lines_ = !split::joins_quoted_lines(split_shape) || std::memchr(text.data(), '"', text.size()) == nullptr;
  if (out.lines_) return cut_lines(text, out.block_starts_, out.count_, driver);
  // Room for every record at once: growing the list would copy it and touch
  // twice its memory. Line feeds are counted (a text of lone CRs grows it).
  std::vector<std::uint64_t> feeds((text.size() + kPiece - 1) / kPiece, 0);
  driver.tasks(feeds.size(),
               [&](std::size_t k) { feeds[k] = lines::count_breaks(text.substr(k * kPiece, kPiece)).lf; });
  std::uint64_t all_feeds = 0;
  for (const std::uint64_t n : feeds) all_feeds += n;
  out.records_.reserve(static_cast<std::size_t>(all_feeds) + 1);
  memory::advise_huge_pages(out.records_.data(), out.records_.capacity() * sizeof(SplitRecord));
  if (!cut_records(text, split_shape, out.records_, driver)) return false;
  out.count_ = out.records_.size();
  return true;
}

}  // namespace velisk::pass
