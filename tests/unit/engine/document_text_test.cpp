#include "core/engine/document_text.h"

#include <gtest/gtest.h>

#include "core/engine/json_scalar_text.h"

namespace velisk::engine {
namespace {

TEST(RecogniseJson, NeedsABracketAfterWhiteSpaceAndAWholeScan) {
  struct Case {
    const char* text;
    bool json;
  };
  const Case cases[] = {
      {"{}", true},
      {"[]", true},
      {" \r\n\t{\"a\":1}", true},
      {"{\"a\":1}{\"a\":2}", true},
      {"{", false},
      {"[1,2]x", false},
      {"", false},
      {"   ", false},
      {"42", false},
      {"\"x\"", false},
      {"\xC2\xA0{}", false},
      {"\xE2\x80\x83[1]", false},
      {"\xFF{}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(recognise_json(c.text), c.json) << c.text;
}

TEST(JsonScalarText, DecodesStringsAndKeepsOtherTokens) {
  const std::string doc = R"([ "a\u00e9\n", 1.2.3, true, null, "bad\x", "" ])";
  auto scan = json::scan_json(doc);
  ASSERT_TRUE(scan);
  std::vector<std::optional<std::string>> texts;
  for (const auto& item : scan->items) texts.push_back(json_scalar_text(doc, item));
  const std::vector<std::optional<std::string>> expected = {"a\xC3\xA9\n", "1.2.3", "true", std::nullopt, "bad\\x", ""};
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace velisk::engine
