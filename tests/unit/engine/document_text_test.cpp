#include "core/engine/document_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/engine/json_scalar_text.h"
#include "core/json/scan.h"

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

// A text found to be JSON keeps the index of that one scan; any other keeps none.
TEST(PrepareDocumentText, AJsonTextKeepsTheIndexOfItsScan) {
  struct Case {
    const char* text;
    std::size_t values;  // SIZE_MAX: no index
    std::size_t keys;
  };
  const Case cases[] = {
      {"[1, \"a\", {\"k\": null}]", 3, 1}, {" {\"a\": {\"b\": true}}", 1, 2}, {"[]", 0, 0}, {"[1,", SIZE_MAX, 0},
      {"a,b\n1,2\n", SIZE_MAX, 0},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    const DocumentFacts facts = prepare_document_text(text);
    EXPECT_EQ(facts.json, c.values != SIZE_MAX) << c.text;
    if (c.values == SIZE_MAX) {
      EXPECT_EQ(facts.json_index, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(facts.json_index, nullptr) << c.text;
    EXPECT_EQ(facts.json_index->value_count(), c.values) << c.text;
    EXPECT_EQ(facts.json_index->key_count(), c.keys) << c.text;
  }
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

// A raw combining mark after an escape stays beside it: composing it with
// the escape's last letter would leave no escape and no JSON. Elsewhere the
// text is composed as ever.
TEST(PrepareDocumentText, ACombiningMarkAfterAJsonEscapeIsNotComposedWithIt) {
  const std::string kAcute = "\xcc\x81";    // U+0301
  const std::string kCedilla = "\xcc\xa7";  // U+0327
  const char* escapes[] = {"\\n",     "\\t",    "\\r",     "\\b",     "\\f",     "\\\"",
                           "\\\\",    "\\/",    "\\u003e", "\\u003E", "\\u00e9", "\\uD83D\\uDE00",
                           "\\u004a", "\\u0063"};
  for (const char* escape : escapes) {
    for (const std::string& mark : {kAcute, kCedilla}) {
      const std::string piece = std::string(escape) + mark;
      for (const std::string& doc :
           {"{\"" + piece + "\": 1}", "[\"x" + piece + "y\"]", "{\"k\": [\"" + piece + "\", \"e" + kAcute + "\"]}"}) {
        std::string text = doc;
        const DocumentFacts facts = prepare_document_text(text);
        EXPECT_TRUE(facts.json) << doc << " -> " << text;
        EXPECT_TRUE(json::check_json(text).ok()) << doc << " -> " << text;
        EXPECT_NE(text.find(piece), std::string::npos) << doc << " -> " << text;
        // A raw e and its mark elsewhere are still composed.
        if (doc.find("\"e" + kAcute + "\"") != std::string::npos) {
          EXPECT_NE(text.find("\"\xc3\xa9\""), std::string::npos) << doc << " -> " << text;
        }
      }
    }
  }
}

// A text that is no JSON as it came is composed whole, escapes or not.
TEST(PrepareDocumentText, ATextThatIsNoJsonIsComposedWhole) {
  std::string text = "[\\n\xcc\x81, not json";
  EXPECT_TRUE(prepare_document_text(text).normalized);
  EXPECT_EQ(text, "[\\\xc5\x84, not json");
}

}  // namespace
}  // namespace velisk::engine
