#include "core/text/byte_facts.h"

#include "core/text/nfc.h"
#include "core/text/utf8.h"

namespace velisk::text {

void ByteFactsScan::scan(std::string_view piece) {
  if (piece.empty()) return;
  // Each check holds for the whole exactly when it holds for every piece:
  // pieces are cut before a character's first byte and never inside a CR LF.
  if (facts_.valid_utf8) facts_.valid_utf8 = is_valid_utf8(piece);
  if (facts_.surely_composed) facts_.surely_composed = text::surely_composed(piece);
  facts_.breaks += lines::count_breaks(piece);
}

void ByteFactsScan::take(std::string_view bytes) {
  std::size_t cut = bytes.size();
  // Back over the continuation bytes of the last character (a character has
  // at most three), then before its first byte when that is not ASCII: the
  // rest of it may come with the next piece. A byte run that cannot be one
  // character is judged where it stands.
  std::size_t k = cut;
  while (k > done_ && cut - k < 3 && is_utf8_continuation(bytes[k - 1])) --k;
  if (k > done_ && static_cast<unsigned char>(bytes[k - 1]) >= 0xC0) cut = k - 1;
  // A CR waits to be seen with the byte after it.
  if (cut > done_ && bytes[cut - 1] == '\r') --cut;
  if (cut <= done_) return;
  scan(bytes.substr(done_, cut - done_));
  done_ = cut;
}

ByteFacts ByteFactsScan::finish(std::string_view bytes) {
  if (done_ < bytes.size()) scan(bytes.substr(done_));
  done_ = bytes.size();
  return facts_;
}

}  // namespace velisk::text
