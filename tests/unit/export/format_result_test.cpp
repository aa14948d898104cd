#include "app/result_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk {
namespace {

using engine::ResolutionState;

StoredResult text_result(std::string output, ResolutionState irregular = ResolutionState::None,
                         ResolutionState unrecognized = ResolutionState::None) {
  StoredResult r;
  r.output = std::move(output);
  const config::Separator tab = config::SepTab{};
  r.output_split = engine::OutputSplit{tab, config::SplitConfig{tab, false, 0, true}};
  r.irregular_state = irregular;
  r.unrecognized_state = unrecognized;
  return r;
}

StoredResult json_result(std::string output, ResolutionState unrecognized = ResolutionState::None) {
  StoredResult r = text_result(std::move(output), ResolutionState::None, unrecognized);
  r.output_split.reset();
  return r;
}

TEST(FormatResultTest, RefusesInOrder) {
  struct Case {
    const char* name;
    const StoredResult* result;
    ExportFormat format;
    std::optional<ExportChoice> choice;
    ErrorCode expected;
  };
  const StoredResult both = text_result("a", ResolutionState::Pending, ResolutionState::Pending);
  const StoredResult cells = text_result("a", ResolutionState::Kept, ResolutionState::Pending);
  const StoredResult json_pending = json_result("{}", ResolutionState::Pending);
  const StoredResult json = json_result("{}");
  // One byte over the cap.
  const StoredResult big_text = text_result(std::string(exports::kHandOutLimit + 1, 'x'));
  StoredResult big_json = big_text;
  big_json.output_split.reset();
  // Its excel form ends in CR LF: one byte over.
  const StoredResult big_table = text_result(std::string(exports::kHandOutLimit - 1, 'x') + "\n");
  const std::vector<Case> cases = {
      {"both pending", &both, ExportFormat::csv, std::nullopt, ErrorCode::irregularPending},
      {"cells pending", &cells, ExportFormat::excel, std::nullopt, ErrorCode::unrecognizedPending},
      {"JSON pending before no columns", &json_pending, ExportFormat::excel, std::nullopt,
       ErrorCode::unrecognizedPending},
      {"JSON as a table", &json, ExportFormat::markdown, std::nullopt, ErrorCode::noColumns},
      {"no columns before too big", &big_json, ExportFormat::excel, std::nullopt, ErrorCode::noColumns},
      {"csv one byte over", &big_text, ExportFormat::csv, std::nullopt, ErrorCode::tooBig},
      {"JSON csv one byte over", &big_json, ExportFormat::csv, ExportChoice{{0}, true}, ErrorCode::tooBig},
      {"excel one byte over", &big_table, ExportFormat::excel, std::nullopt, ErrorCode::tooBig},
  };
  for (const Case& c : cases) {
    auto text = format_result(*c.result, c.format, c.choice);
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error().code(), c.expected) << c.name;
  }
}

TEST(FormatResultTest, GivesTheText) {
  struct Case {
    const char* name;
    const StoredResult* result;
    ExportFormat format;
    std::optional<ExportChoice> choice;
    const std::string* expected;
  };
  const StoredResult json = json_result("{\"a\":1}");
  StoredResult resolved = text_result("a\tb\nc\td\n", ResolutionState::Applied);
  resolved.resolved = "c\td\n";
  StoredResult with_header = text_result("h1\th2\n1\t2\t3\n");
  with_header.output_split->split.has_header = true;
  const std::string table = "h1\th2\t\r\n1\t2\t3\r\n";
  const std::string narrowed = "1\t3\n";
  const StoredResult at_cap = text_result(std::string(exports::kHandOutLimit, 'x'));
  // Its excel form ends in CR LF: exactly at the cap.
  const StoredResult table_at_cap = text_result(std::string(exports::kHandOutLimit - 2, 'x') + "\n");
  const std::string excel_at_cap = std::string(exports::kHandOutLimit - 2, 'x') + "\r\n";
  const std::vector<Case> cases = {
      {"JSON csv with a choice is the text", &json, ExportFormat::csv, ExportChoice{{1}, false}, &json.output},
      {"the resolved text is used", &resolved, ExportFormat::csv, std::nullopt, &*resolved.resolved},
      {"a table takes every column and the header", &with_header, ExportFormat::excel, std::nullopt, &table},
      {"a choice narrows", &with_header, ExportFormat::csv, ExportChoice{{2, 0}, false}, &narrowed},
      {"csv exactly at the cap", &at_cap, ExportFormat::csv, std::nullopt, &at_cap.output},
      {"excel exactly at the cap", &table_at_cap, ExportFormat::excel, std::nullopt, &excel_at_cap},
  };
  for (const Case& c : cases) {
    auto text = format_result(*c.result, c.format, c.choice);
    ASSERT_TRUE(text) << c.name << ": " << text.error().to_json();
    EXPECT_TRUE(*text == *c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velisk
