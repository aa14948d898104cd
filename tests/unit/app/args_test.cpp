/*
 * Checks how the arguments of a command are read from JSON and what is said when one is missing or
 * has the wrong type. Each test builds a call through call_with, wraps it in Args and asks for a
 * key by type; the result holds either the value or an error whose text names the key and the
 * command. The full texts are compared, so the wording is part of what is kept.
 */
#include "app/args.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

// The text must be valid JSON, since parse throws otherwise. The command name matters only because
// the messages repeat it.
platform::Call call_with(const char* args_json) {
  platform::Call call;
  call.cmd = "close_doc";
  call.args = nlohmann::json::parse(args_json);
  return call;
}

TEST(ArgsTest, U32RefusesWhatIsNotAnUnsigned32BitInteger) {
  const std::string prefix = "invalid args `id` for command `close_doc`: ";
  struct Case {
    const char* args;
    const char* reason;  // null: accepted
    std::uint32_t value;
  };
  // 4294967295 is the largest 32-bit value, and one more is refused as a value, not as a type. A
  // number written with a point or exponent is a floating point even when it is whole: `1e2` is
  // refused and shown as `100.0`. Strings are shown with their escapes put back. Arguments that
  // are an array hold no keys, so they answer like an empty object.
  const Case cases[] = {
      {R"({"id":0})", nullptr, 0},
      {R"({"id":4294967295})", nullptr, 4294967295u},
      {R"({"id":4294967296})", "invalid value: integer `4294967296`, expected u32", 0},
      {R"({"id":-1})", "invalid value: integer `-1`, expected u32", 0},
      {R"({"id":1.0})", "invalid type: floating point `1.0`, expected u32", 0},
      {R"({"id":1e2})", "invalid type: floating point `100.0`, expected u32", 0},
      {R"({"id":0.000001})", "invalid type: floating point `0.000001`, expected u32", 0},
      {R"({"id":"3"})", "invalid type: string \"3\", expected u32", 0},
      {R"({"id":"a\"b\\c\n"})", "invalid type: string \"a\\\"b\\\\c\\n\", expected u32", 0},
      {R"({"id":null})", "invalid type: null, expected u32", 0},
      {R"({})", "command close_doc missing required key id", 0},
      {R"([1])", "command close_doc missing required key id", 0},
  };
  for (const auto& c : cases) {
    const auto call = call_with(c.args);
    auto r = Args(call).u32("id");
    if (c.reason) {
      ASSERT_FALSE(r.ok()) << c.args;
      EXPECT_EQ(r.error().text, prefix + c.reason) << c.args;
    } else {
      ASSERT_TRUE(r.ok()) << c.args;
      EXPECT_EQ(*r, c.value);
    }
  }
}

TEST(ArgsTest, StringsBooleansListsAndOptionalStrings) {
  // One call holds a value of each kind, so the same key can serve as the right type for one
  // reader and the wrong type for another.
  const auto call = call_with(R"({"s":"é","b":true,"n":5,"list":["a","b"],"bad":["a",1],"ids":[1,2],"nul":null})");
  const Args args(call);
  EXPECT_EQ(*args.string("s"), "é");
  EXPECT_EQ(args.string("n").error().text,
            "invalid args `n` for command `close_doc`: invalid type: integer `5`, expected a string");
  EXPECT_TRUE(*args.boolean("b"));
  EXPECT_EQ(args.boolean("s").error().text,
            "invalid args `s` for command `close_doc`: invalid type: string \"é\", expected a boolean");
  // The parentheses around the vector keep the preprocessor from splitting the macro's arguments
  // at the comma inside the braces.
  EXPECT_EQ(*args.string_list("list"), (std::vector<std::string>{"a", "b"}));
  // One wrong element refuses the whole list; the message names the list's key and shows the
  // element.
  EXPECT_EQ(args.string_list("bad").error().text,
            "invalid args `bad` for command `close_doc`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(args.string_list("s").error().text,
            "invalid args `s` for command `close_doc`: invalid type: string \"é\", expected a sequence");
  EXPECT_EQ(*args.u32_list("ids"), (std::vector<std::uint32_t>{1, 2}));
  // An absent key and an explicit null both succeed with an empty optional. A present string
  // therefore takes two dereferences, one for the result and one for the optional.
  EXPECT_FALSE(args.optional_string("absent")->has_value());
  EXPECT_FALSE(args.optional_string("nul")->has_value());
  EXPECT_EQ(**args.optional_string("s"), "é");
  EXPECT_EQ(args.optional_string("n").error().text,
            "invalid args `n` for command `close_doc`: invalid type: integer `5`, expected a string");
}

TEST(ArgsTest, ConvertedArgumentsReportTheReadersMessage) {
  const auto call = call_with(R"({"config":{"x":1}})");
  const Args args(call);
  // The converter fails whatever it is given, so the text checked is its own message placed after
  // the usual beginning.
  auto r = args.convert<int>("config", [](const nlohmann::json&) -> Result<int, std::string> {
    return Err{std::string("missing field `split`")};
  });
  EXPECT_EQ(r.error().text, "invalid args `config` for command `close_doc`: missing field `split`");
}

TEST(ArgsTest, NoReasonSaysNotFound) {
  // The refused value is itself the words searched for. Other refused strings are quoted in the
  // message, as `3` is in the table above, yet this one must not bring `not found` into the text.
  const auto call = call_with(R"({"id":"not found"})");
  const auto text = Args(call).u32("id").error().text;
  EXPECT_EQ(text.find("not found"), std::string::npos) << text;
}

}  // namespace
}  // namespace velisk
