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

}  // namespace
}  // namespace velisk
