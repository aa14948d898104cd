/*
 * Checks how the arguments of a copy_result_as call are read into an ExportFormat and an optional
 * ExportChoice. Each test parses JSON text into a platform::Call, wraps it in Args and compares
 * either the value read or the exact error text, which starts with a prefix naming the argument
 * and the command.
 */
#include <gtest/gtest.h>

#include "app/result_format.h"

namespace velisk {
namespace {

// The command name set here reappears in the expected error texts, so changing it means changing
// both prefixes and the missing key message.
platform::Call call_with(const char* args_json) {
  platform::Call call;
  call.cmd = "copy_result_as";
  call.args = nlohmann::json::parse(args_json);
  return call;
}

TEST(ExportArgsTest, ReadsTheFormat) {
  const std::string prefix = "invalid args `format` for command `copy_result_as`: ";
  EXPECT_EQ(*read_export_format(Args(call_with(R"({"format":"csv"})")), "format"), ExportFormat::csv);
  EXPECT_EQ(*read_export_format(Args(call_with(R"({"format":"excel"})")), "format"), ExportFormat::excel);
  EXPECT_EQ(*read_export_format(Args(call_with(R"({"format":"markdown"})")), "format"), ExportFormat::markdown);
  // Variants are matched by case, and a null format is refused with another message than an absent
  // one.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"format":"CSV"})", "unknown variant `CSV`, expected one of `csv`, `excel`, `markdown`"},
      {R"({"format":1})", "invalid type: integer `1`, expected a string"},
      {R"({"format":null})", "invalid type: null, expected a string"},
      {R"({})", "command copy_result_as missing required key format"},
  };
  for (const auto& [args, reason] : refused) {
    const auto call = call_with(args);
    auto r = read_export_format(Args(call), "format");
    // Ends the test on an unexpected success, because the next line reads the error.
    ASSERT_FALSE(r) << args;
    EXPECT_EQ(r.error().text, prefix + reason) << args;
  }
}

TEST(ExportArgsTest, ReadsTheChoice) {
  const std::string prefix = "invalid args `choice` for command `copy_result_as`: ";
  struct Case {
    const char* args;
    const char* reason;  // null: accepted
    // Compared only when reason is null; the refused rows leave it empty.
    std::optional<ExportChoice> choice;
  };
  // An absent choice and a null one both read as no choice. Columns keep their order and repeats,
  // as in 2, 0, 2, and an unknown key such as "other" is ignored. The number -0 is taken as column
  // 0, whereas -1 is refused.
  const Case cases[] = {
      {R"({})", nullptr, std::nullopt},
      {R"({"choice":null})", nullptr, std::nullopt},
      {R"({"choice":{"columns":[2,0,2],"header":true,"other":1}})", nullptr, ExportChoice{{2, 0, 2}, true}},
      {R"({"choice":{"columns":[-0],"header":false}})", nullptr, ExportChoice{{0}, false}},
      {R"({"choice":{"header":true}})", "missing field `columns`", std::nullopt},
      {R"({"choice":{"columns":[]}})", "missing field `header`", std::nullopt},
      {R"({"choice":{"columns":[-1],"header":true}})", "invalid value: integer `-1`, expected usize", std::nullopt},
      {R"({"choice":{"columns":[1.5],"header":true}})", "invalid type: floating point `1.5`, expected usize",
       std::nullopt},
      {R"({"choice":{"columns":[0],"header":1}})", "invalid type: integer `1`, expected a boolean", std::nullopt},
      {R"({"choice":[0]})", "invalid type: sequence, expected struct ExportChoice", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto call = call_with(c.args);
    auto r = read_export_choice(Args(call), "choice");
    if (c.reason) {
      ASSERT_FALSE(r) << c.args;
      EXPECT_EQ(r.error().text, prefix + c.reason) << c.args;
    } else {
      // Success here means that reading worked, not that a choice was given: *r may still be an
      // empty optional.
      ASSERT_TRUE(r) << c.args << ": " << r.error().text;
      EXPECT_EQ(*r, c.choice) << c.args;
    }
  }
}

}  // namespace
}  // namespace velisk
