#include "core/pass/record_cut.h"

#include <algorithm>
#include <cstring>

#include "core/memory/huge_pages.h"

namespace velisk::pass {
namespace {

using split::SplitRecord;

// Line breaks as the line cutter sees them: LF, CR LF, a lone CR.
// Line feeds, and carriage returns that no line feed follows.
std::uint64_t line_breaks(std::string_view text) {
  std::uint64_t n = 0;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
    ++n;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
    if (p + 1 == end || p[1] != '\n') ++n;
  return n;
}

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

}  // namespace

bool cut_records(std::string_view text, const split::SplitSpec& split_spec, std::vector<SplitRecord>& out,
                 engine::TaskRunner& runner, const std::atomic<bool>& stop, const std::function<void()>& waiting,
                 std::atomic<std::uint64_t>& cut) {
  const std::uint64_t grain = std::max<std::uint64_t>(1, runner.grain().chunk_bytes) * 4;
  // Stretches end after a line feed, where a line always starts.
  std::vector<Stretch> stretches;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at + static_cast<std::size_t>(std::min<std::uint64_t>(grain, text.size() - at));
    if (end < text.size()) {
      const void* lf = std::memchr(text.data() + end - 1, '\n', text.size() - (end - 1));
      end = lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    stretches.push_back({at, end, {}, 0});
    at = end;
  }
  // Without a quote to join lines with, every line is a record: each stretch
  // writes its records in place, after the lines of the stretches before it.
  const bool lines_only = !split::joins_quoted_lines(split_spec) || std::memchr(text.data(), '"', text.size()) == nullptr;
  if (lines_only) {
    // Counting the lines is the cut's first half, writing the records its second.
    runner.run(
        stretches.size(),
        [&](std::size_t k) {
          const Stretch& s = stretches[k];
          stretches[k].lines = line_breaks(text.substr(s.start, s.end - s.start));
          cut.fetch_add((s.end - s.start) / 2, std::memory_order_relaxed);
        },
        waiting);
    if (stop.load()) return false;
    std::vector<std::uint64_t> before(stretches.size() + 1, 0);
    for (std::size_t k = 0; k < stretches.size(); ++k) before[k + 1] = before[k] + stretches[k].lines;
    // A last line without a break is a record too.
    const bool open_end = !text.empty() && text.back() != '\n' && text.back() != '\r';
    const std::size_t count = static_cast<std::size_t>(before.back()) + (open_end ? 1 : 0);
    // The room the caller reserved is faulted in on every thread: filled by
    // the resize alone, hundreds of MiB of it would be on one.
    if (out.empty() && out.capacity() >= count) engine::touch_pages(runner, out.data(), count * sizeof(SplitRecord), waiting);
    out.resize(count);
    std::atomic<bool> short_cut{false};
    runner.run(
        stretches.size(),
        [&](std::size_t k) {
          const Stretch& s = stretches[k];
          split::RecordReader reader(text.substr(s.start, s.end - s.start), split_spec);
          std::size_t at = static_cast<std::size_t>(before[k]);
          const std::size_t end = k + 1 == stretches.size() ? out.size() : static_cast<std::size_t>(before[k + 1]);
          while (at < end && !stop.load(std::memory_order_relaxed)) {
            auto r = reader.next();
            if (!r) break;
            r->line_no += before[k];
            out[at++] = *r;
          }
          if (at != end || reader.next()) short_cut = true;
          cut.fetch_add(s.end - s.start - (s.end - s.start) / 2, std::memory_order_relaxed);
        },
        waiting);
    if (stop.load()) return false;
    if (!short_cut) return true;
    // A cut that does not take one record per line: cut it as below.
    out.clear();
  }
  runner.run(
      stretches.size(),
      [&](std::size_t k) {
        Stretch& s = stretches[k];
        s.lines = line_breaks(text.substr(s.start, s.end - s.start));
        s.records.reserve(static_cast<std::size_t>(s.lines) + 1);
        memory::advise_huge_pages(s.records.data(), s.records.capacity() * sizeof(SplitRecord));
        split::RecordReader reader(text.substr(s.start), split_spec);
        while (!stop.load(std::memory_order_relaxed)) {
          auto r = reader.next();
          if (!r || record_start(text, *r) >= s.end) break;
          s.records.push_back(*r);
        }
        cut.fetch_add(s.end - s.start, std::memory_order_relaxed);
      },
      waiting);
  if (stop.load()) return false;

  out.clear();
  std::size_t next = 0;        // where the next record starts
  std::uint64_t line_base = 0;  // lines before the current stretch
  for (Stretch& s : stretches) {
    if (next > s.start) {
      // The last record before took this stretch's first lines: the stretch's
      // own cut goes on from the first record that starts where that one ends.
      // The first of the stretch's records that starts at `at` or after, from `from` on.
      const auto first_from = [&](std::vector<SplitRecord>::iterator from, std::size_t at) {
        return std::lower_bound(from, s.records.end(), at,
                                [&](const SplitRecord& r, std::size_t a) { return record_start(text, r) < a; });
      };
      auto it = first_from(s.records.begin(), next);
      if (it == s.records.end() || record_start(text, *it) != next) {
        // It cut otherwise: cut again from there to the first start both cuts share.
        const SplitRecord& last = out.back();
        std::uint64_t line = last.line_no + line_breaks(last.text) + (last.terminator.empty() ? 0 : 1);
        split::RecordReader reader(text.substr(next), split_spec);
        const std::uint64_t first_line = line;
        while (auto r = reader.next()) {
          const std::size_t at = record_start(text, *r);
          it = first_from(it, at);
          if ((it != s.records.end() && record_start(text, *it) == at) || at >= s.end) break;
          r->line_no += first_line - 1;
          out.push_back(*r);
          next = record_next(text, *r);
        }
        if (next >= s.end) {
          line_base += s.lines;
          continue;
        }
      }
      s.records.erase(s.records.begin(), it);
    }
    for (SplitRecord& r : s.records) {
      r.line_no += line_base;
      out.push_back(r);
    }
    if (!s.records.empty()) next = record_next(text, s.records.back());
    line_base += s.lines;
    std::vector<SplitRecord>().swap(s.records);
  }
  return true;
}

}  // namespace velisk::pass
