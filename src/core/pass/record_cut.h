#pragma once
// Cutting a whole text into records on the driver's threads, with the
// records of one thread's cut (split_records): each task cuts a stretch of
// lines as if a record began there, and the stretches are then joined in
// order, where a quoted cell over several lines may have taken the first
// lines of the next. A text of one stretch is cut as it reads.
//
// A text where every line is a record (no quote to join lines with) keeps
// no record at all: only where every block of kBlock records starts, and a
// record is read again from there when asked for. Millions of short lines
// would otherwise keep far more memory in their records than in their text.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/pass/driver.h"
#include "core/split/records.h"

namespace velisk::pass {

// False, the records left incomplete, once the run's control says stop.
bool cut_records(std::string_view text, const split::SplitShape& split_shape, std::vector<split::SplitRecord>& out,
                 Driver& driver);

class RecordList {
 public:
  using Record = split::SplitRecord;
  static constexpr std::size_t kBlock = 64;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Records come in blocks of block_size(): block b starts at byte block_start(b).
  std::size_t block_size() const { return lines_ ? kBlock : 1; }
  // Every line is a record: no record holds a line break.
  bool every_line_a_record() const { return lines_; }
  std::size_t blocks() const { return lines_ ? block_starts_.size() : records_.size(); }
  std::uint64_t block_start(std::size_t b) const;
  // Record `i`, read afresh: for the odd record, a Cursor for a run of them.
  Record at(std::size_t i) const;

  class Cursor;

 private:
  friend bool cut_record_list(std::string_view, const split::SplitShape&, RecordList&, Driver&);

  std::string_view text_;
  bool lines_ = false;  // every line a record: block starts only
  std::size_t count_ = 0;
  std::vector<std::uint64_t> block_starts_;  // of lines
  std::vector<Record> records_;              // otherwise
};

// Reads records of a list, fastest one after the other in ascending order.
class RecordList::Cursor {
 public:
  explicit Cursor(const RecordList& list) : list_(list) {}
  // Valid until the next call.
  const Record& at(std::size_t i) {
    if (!list_.lines_) return list_.records_[i];
    if (i != next_) seek(i);
    read();
    return line_;
  }

 private:
  void seek(std::size_t i);
  void read();               // the line at pos_, record next_
  std::size_t next_break();  // the first line break at or after pos_, or the text's end

  const RecordList& list_;
  std::size_t next_ = 0;  // the record at pos_
  std::size_t pos_ = 0;
  Record line_;
  // The line breaks of the 64 bytes from window_ (a bit each).
  std::size_t window_ = std::numeric_limits<std::size_t>::max();
  std::uint64_t breaks_ = 0;
};

// Cuts `text` into `out`, as cut_records does.
bool cut_record_list(std::string_view text, const split::SplitShape& split_shape, RecordList& out, Driver& driver);

}  // namespace velisk::pass
