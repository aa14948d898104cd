#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/document.h"
#include "app/file_read.h"
#include "core/memory/big_buffer.h"
#include "core/text/decode.h"
#include "temp_dir.h"

namespace velisk {
namespace {

using testing::TempDir;
using testing::write_file;

// A file big enough to be read in pieces and scanned on the way.
std::string big_text(const std::string& line) {
  std::string text;
  while (text.size() <= memory::kPrefaultMinBytes + 1000) text += line;
  return text;
}

// Opening a big file as the open command does, with the facts found while
// reading, gives the bytes and the document that a whole scan gives.
TEST(BigFileOpen, FactsFoundWhileReadingChangeNothing) {
  TempDir dir;
  const std::string lines[] = {
      "1;Ren\xC3\xA9;caf\xC3\xA9\r\n",  // UTF-8, CR LF
      "1;Rene\xCC\x81;x\n",             // to compose
      "\xEF\xBB\xBF"
      "a;b\rc;d\n",                  // a mark, then mixed breaks
      "1;caf\xE9;x\n",               // Windows-1252
      "1;\xC3\xA9t\xC3\xA9;\xFF\n",  // damaged UTF-8
  };
  for (const std::string& line : lines) {
    const std::string path = dir / "big.csv";
    const std::string bytes = big_text(line) + "fin";
    write_file(path, bytes);

    std::optional<text::ByteFacts> facts;
    auto read = read_regular_file(path, &facts);
    ASSERT_TRUE(read);
    ASSERT_EQ(*read, bytes);
    ASSERT_TRUE(facts);

    AppState state(Seed{});
    text::DecodedText plain = text::decode_text(bytes);
    text::DecodedText scanned = text::decode_text(std::move(*read), &*facts);
    ASSERT_EQ(scanned.encoding, plain.encoding);
    ASSERT_EQ(scanned.repaired, plain.repaired);
    ASSERT_EQ(scanned.text, plain.text);
    const bool same_bytes =
        (scanned.encoding == text::TextEncoding::utf8 || scanned.encoding == text::TextEncoding::utf8Bom) &&
        scanned.repaired == 0;
    auto want = load_document(state, "a", std::move(plain.text), plain.encoding, bytes.size(), plain.repaired);
    auto got = load_document(state, "b", std::move(scanned.text), scanned.encoding, bytes.size(), scanned.repaired,
                             same_bytes ? &*facts : nullptr);
    ASSERT_TRUE(want && got);
    EXPECT_EQ(got->eol, want->eol) << line;
    EXPECT_EQ(got->lines, want->lines) << line;
    EXPECT_EQ(got->normalized, want->normalized) << line;
    EXPECT_EQ(got->json, want->json) << line;
    EXPECT_EQ((*get_document(state, got->id))->text, (*get_document(state, want->id))->text);
  }
}

TEST(BigFileOpen, ASmallFileHasNoFacts) {
  TempDir dir;
  write_file(dir / "small.csv", "a;b\n");
  std::optional<text::ByteFacts> facts = text::ByteFacts{};
  auto read = read_regular_file(dir / "small.csv", &facts);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "a;b\n");
  EXPECT_FALSE(facts);
}

}  // namespace
}  // namespace velisk
