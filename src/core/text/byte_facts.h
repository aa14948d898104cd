#pragma once
// What the opening of a big file learns of its bytes while they are read:
// each new piece is looked at while it is still in the cache, so decoding and
// the document's census need not read the whole text again from memory.
#include <cstddef>
#include <string_view>

#include "core/lines/lines.h"

namespace velisk::text {

struct ByteFacts {
  bool valid_utf8 = true;       // is_valid_utf8 of the whole
  bool surely_composed = true;  // surely_composed of the whole
  lines::BreakCounts breaks;    // count_breaks of the whole
};

class ByteFactsScan {
 public:
  // `bytes` is everything read so far; it only grows from call to call. The
  // part not yet taken in is scanned, except an unfinished character or a
  // CR at its end, which wait for the bytes after them.
  void take(std::string_view bytes);
  // After the last piece: the facts of all of `bytes`.
  ByteFacts finish(std::string_view bytes);

 private:
  void scan(std::string_view piece);

  std::size_t done_ = 0;
  ByteFacts facts_;
};

}  // namespace velisk::text
