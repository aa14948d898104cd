#include "app/call_line.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(CallLineTest, ReadsTheCallOrSaysWhyNot) {
  struct Case {
    std::string line;
    // A call: its id, name, arguments (JSON text) and argument rejection ("" for none).
    // A fault: id 0 for none, name "" and its text in `error`.
    bool call;
    std::uint64_t id;
    const char* cmd;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {R"({"id":1,"cmd":"cancel"})", true, 1, "cancel", "{}", ""},
      {R"({"cmd":"cancel","args":null,"id":2})", true, 2, "cancel", "{}", ""},
      {R"( {"id":3,"cmd":"table_entries","args":{"offset":1,"limit":[{"a":0}]}} )", true, 3, "table_entries",
       R"({"offset":1,"limit":[{"a":0}]})", ""},
      {R"({"id":4,"cmd":"cancel","args":[]})", true, 4, "cancel", "{}",
       "invalid args for command `cancel`: expected an object"},
      {R"({"id":5,"cmd":"table_entries","args":{"offset":1e400,"limit":1}})", true, 5, "table_entries", "{}",
       "invalid args for command `table_entries`: number out of range"},
      // What cannot be read whole keeps the id and the name met before the fault.
      {R"({"id":6,"cmd":"cancel","args":{"a":[{"b":)", true, 6, "cancel", "{}",
       "invalid args for command `cancel`: malformed JSON at byte 42"},
      {R"({"id":7,"id":"x","cmd":"a","cmd":8,"args":)", true, 7, "a", "{}",
       "invalid args for command `a`: malformed JSON at byte 43"},
      {R"({"id":8,"cmd":"cancel"}junk)", true, 8, "cancel", "{}",
       "invalid args for command `cancel`: malformed JSON at byte 24"},
      {R"({"id":9})", false, 9, "", "", "invalid call: no command name"},
      {R"({"id":10,"cmd":5})", false, 10, "", "", "invalid call: no command name"},
      {R"({"id":11,"args":{)", false, 11, "", "", "invalid call: no command name"},
      {R"({"cmd":"cancel"})", false, 0, "", "", "invalid call: no id"},
      {R"({"id":-1,"cmd":"cancel"})", false, 0, "", "", "invalid call: no id"},
      {"not json", false, 0, "", "", "invalid call: not a JSON object"},
      {"[1]", false, 0, "", "", "invalid call: not a JSON object"},
      // Only the top level names the call.
      {R"({"args":{"id":12,"cmd":"cancel"},)", false, 0, "", "", "invalid call: not a JSON object"},
      {R"([{"id":13,"cmd":"cancel"})", false, 0, "", "", "invalid call: not a JSON object"},
      {R"({"id":14,"cmd":"cancel"})" + std::string(1, '\0'), false, 0, "", "", "invalid call: not a JSON object"},
  };
  for (const auto& c : cases) {
    const auto r = read_call_line(c.line);
    ASSERT_EQ(r.ok(), c.call) << c.line;
    if (c.call) {
      EXPECT_EQ(r->id, c.id) << c.line;
      EXPECT_EQ(r->cmd, c.cmd) << c.line;
      EXPECT_EQ(r->args, nlohmann::json::parse(c.args)) << c.line;
      EXPECT_EQ(r->args_error.value_or(""), c.error) << c.line;
    } else {
      EXPECT_EQ(r.error().id.value_or(0), c.id) << c.line;
      EXPECT_EQ(r.error().text, c.error) << c.line;
    }
  }
}

// The plain reader takes the common call, strings by spans, and gives what
// the general reader gives; every other line is left to the general reader.
// A long argument becomes the line it came in, written over: the same call as
// read from a view of the line, and no copy of its text. A line that is not
// read whole is left as it came, for the general reader.
TEST(CallLineTest, ALongArgumentTakesTheLineItCameIn) {
  const std::string run(70'000, 'x');
  const std::string escaped = run + R"(\n\"\\\/\b\f\r\t \u00e9\ud83d\ude00 café)" + run;
  auto line_of = [](const std::string& args) { return R"({"id":7,"cmd":"reidentify_text","args":{)" + args + "}}"; };
  struct Case {
    std::string line;
    const char* taken;  // the argument that takes the line, or null
  };
  const Case cases[] = {
      {line_of(R"("text":")" + escaped + R"(")"), "text"},
      {line_of(R"("a":"short","text":")" + run + R"(","b":"\n")"), "text"},
      // Of two long ones the longer takes the line; the other is read as usual.
      {line_of(R"("a":")" + run + R"(","b":")" + escaped + R"(")"), "b"},
      {line_of(R"("a":")" + escaped + R"(","b":")" + run + R"(")"), "a"},
      {R"({"args":{"text":")" + run + R"("},"cmd":"reidentify_text","id":9})", "text"},
      {line_of(R"("text":"short")"), nullptr},
      // Faults after, inside or before the long argument: the general reader's answer.
      {line_of(R"("text":")" + run + R"(","text":"b")"), nullptr},
      {line_of(R"("text":")" + run + R"(","n":1)"), nullptr},
      {line_of(R"("text":")" + run + R"(\ud83d")"), nullptr},
      {line_of(R"("text":")" + run + "\xC0\xAF\""), nullptr},
      {line_of(R"("text":")" + run), nullptr},
      {line_of(R"("text":")" + run + R"("} x)"), nullptr},
  };
  for (const auto& c : cases) {
    const std::string where = c.line.substr(0, 60) + "…" + c.line.substr(c.line.size() - 30);
    const auto view = read_call_line(c.line);
    std::string line = c.line;
    const char* buffer = line.data();
    const auto owned = read_owned_call_line(std::move(line));
    ASSERT_EQ(owned.ok(), view.ok()) << where;
    if (!view.ok()) {
      EXPECT_EQ(owned.error().id, view.error().id) << where;
      EXPECT_EQ(owned.error().text, view.error().text) << where;
      continue;
    }
    EXPECT_EQ(owned->id, view->id) << where;
    EXPECT_EQ(owned->cmd, view->cmd) << where;
    EXPECT_EQ(owned->args, view->args) << where;
    EXPECT_EQ(owned->args_error, view->args_error) << where;
    if (c.taken != nullptr) {
      EXPECT_EQ(owned->args[c.taken].get_ref<const std::string&>().data(), buffer) << where;
    }
    std::string again = c.line;
    const auto plain = read_plain_owned_call_line(std::move(again));
    EXPECT_EQ(plain.has_value(), read_plain_call_line(c.line).has_value()) << where;
    if (plain) {
      EXPECT_EQ(plain->args, view->args) << where;
    }
  }
}

TEST(CallLineTest, ThePlainReaderReadsTheCommonCallAsTheGeneralReaderDoes) {
  const std::string big(100'000, 'x');
  struct Case {
    std::string line;
    bool plain;  // taken by the plain reader
  };
  const Case cases[] = {
      {R"({"id":1,"cmd":"reidentify_text","args":{"text":"a\nb \"c\" \u00e9\ud83d\ude00 café"}})", true},
      {"{\"id\":2,\"cmd\":\"reidentify_text\",\"args\":{\"text\":\"" + big + "\"}}", true},
      {" {\t\"args\" : { } , \"cmd\" :\"cancel\",\r\n\"id\": 0 } ", true},
      {R"({"cmd":"cancel","id":3})", true},
      {R"({"id":4,"cmd":"a","args":{"x":"1","y":"2"}})", true},
      {R"({"id":18446744073709551615,"cmd":"a"})", true},
      // Left to the general reader, which reads them or says why not.
      {R"({"id":18446744073709551616,"cmd":"a"})", false},
      {R"({"id":5e0,"cmd":"a"})", false},
      {R"({"id":5.0,"cmd":"a"})", false},
      {R"({"id":05,"cmd":"a"})", false},
      {R"({"id":-5,"cmd":"a"})", false},
      {R"({"id":6,"cmd":"a","args":null})", false},
      {R"({"id":7,"cmd":"a","args":{"n":1}})", false},
      {R"({"id":8,"cmd":"a","args":{"x":"1","x":"2"}})", false},
      {R"({"id":9,"id":9,"cmd":"a"})", false},
      {R"({"id":10,"cmd":"a","other":"b"})", false},
      {R"({"id":11,"cmd":"a","args":{"text":"\ud83d"}})", false},
      {"{\"id\":12,\"cmd\":\"a\",\"args\":{\"text\":\"\xC0\xAF\"}}", false},
      {"{\"id\":13,\"cmd\":\"a\",\"args\":{\"text\":\"a\tb\"}}", false},
      {R"({"id":14,"cmd":"a"} x)", false},
      {R"({"id":15})", false},
      {"\xEF\xBB\xBF{\"id\":16,\"cmd\":\"a\"}", false},
  };
  for (const auto& c : cases) {
    const auto plain = read_plain_call_line(c.line);
    EXPECT_EQ(plain.has_value(), c.plain) << c.line.substr(0, 80);
    const auto read = read_call_line(c.line);
    const auto parsed = nlohmann::json::parse(c.line, nullptr, false);
    if (!plain) continue;
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(plain->id, parsed["id"].get<std::uint64_t>());
    EXPECT_EQ(plain->cmd, parsed["cmd"].get<std::string>());
    EXPECT_EQ(plain->args, parsed.value("args", nlohmann::json::object()));
    EXPECT_FALSE(plain->args_error);
    EXPECT_EQ(read->id, plain->id);
    EXPECT_EQ(read->args, plain->args);
  }
  // The arguments alone, as the window posts them.
  EXPECT_EQ(read_plain_call_args(R"( {"text":"a\u0041"} )"), nlohmann::json({{"text", "aA"}}));
  EXPECT_EQ(read_plain_call_args("{}"), nlohmann::json::object());
  EXPECT_EQ(read_plain_call_args(R"({"n":1})"), std::nullopt);
  EXPECT_EQ(read_plain_call_args("null"), std::nullopt);
}

}  // namespace
}  // namespace velisk
