#include <gtest/gtest.h>

#include <string>

#include "core/text/nfc.h"

namespace velisk::text {
namespace {

// A long text is scanned in blocks before ICU is asked: a character to
// compose is found wherever it stands, a block edge included.
TEST(TextNfcLong, FindsTheCharacterToComposeAtAnyOffset) {
  for (const std::size_t at : {0, 15, 62, 63, 64, 127, 200, 1000}) {
    std::string text(1030, 'a');
    text.replace(at, 1, "e\xCC\x81");  // e and a combining acute
    std::string want(1030, 'a');
    want.replace(at, 1, "\xC3\xA9");
    EXPECT_TRUE(nfc(text)) << at;
    EXPECT_EQ(text, want) << at;
  }
  // Letters below U+0300 only, and a composed one: nothing to change.
  std::string latin;
  for (int i = 0; i < 100; ++i) latin += "d\xC3\xA9j\xC3\xA0 vu, ";
  std::string copy = latin;
  EXPECT_FALSE(nfc(copy));
  EXPECT_EQ(copy, latin);
}

}  // namespace
}  // namespace velisk::text
