/*
 * Checks format_result, which turns a StoredResult into the text handed out or into an error code.
 * The helpers build results with or without columns, and the two tables cover the refusals and the
 * accepted texts. Refusals have a fixed order: pending irregular records, pending unrecognized
 * cells, a table asked of a result without columns, then size. Several rows therefore carry two
 * faults at once to show which one is reported.
 */
#include "app/result_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk {
namespace {

using engine::ResolutionState;

// Builds a tab-separated result without a header, with both resolution states settled unless a
// test passes others.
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
  // The absent split is what marks a result as having no columns, which excel and markdown need
  // and csv does not.
  r.output_split.reset();
  return r;
}

TEST(FormatResultTest, RefusesInOrder) {
  struct Case {
    const char* name;
    StoredResult result;
    ExportFormat format;
    std::optional<ExportChoice> choice;
    ErrorCode expected;
  };
  // One byte over the limit as it stands. The excel row reaches the same size another way: its
  // source is exactly at the limit, and the line end growing from one byte to two carries the
  // output over.
  const std::string big(exports::kHandOutLimit + 1, 'x');
  const std::vector<Case> cases = {
      {"both pending", text_result("a", ResolutionState::Pending, ResolutionState::Pending), ExportFormat::csv,
       std::nullopt, ErrorCode::irregularPending},
      {"cells pending", text_result("a", ResolutionState::Kept, ResolutionState::Pending), ExportFormat::excel,
       std::nullopt, ErrorCode::unrecognizedPending},
      {"JSON pending before no columns", json_result("{}", ResolutionState::Pending), ExportFormat::excel,
       std::nullopt, ErrorCode::unrecognizedPending},
      {"JSON as a table", json_result("{}"), ExportFormat::markdown, std::nullopt, ErrorCode::noColumns},
      {"no columns before too big", json_result(big), ExportFormat::excel, std::nullopt, ErrorCode::noColumns},
      {"csv one byte over", text_result(big), ExportFormat::csv, std::nullopt, ErrorCode::tooBig},
      {"JSON csv one byte over", json_result(big), ExportFormat::csv, ExportChoice{{0}, true}, ErrorCode::tooBig},
      {"excel one byte over", text_result(std::string(exports::kHandOutLimit - 1, 'x') + "\n"),
       ExportFormat::excel, std::nullopt, ErrorCode::tooBig},
  };
  for (const Case& c : cases) {
    auto text = format_result(c.result, c.format, c.choice);
    // Stops before the error is read if a text came back instead.
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error().code(), c.expected) << c.name;
  }
}

TEST(FormatResultTest, GivesTheText) {
  struct Case {
    const char* name;
    StoredResult result;
    ExportFormat format;
    std::optional<ExportChoice> choice;
    std::string expected;
  };
  StoredResult resolved = text_result("a\tb\nc\td\n", ResolutionState::Applied);
  // The output still holds both records, so the expected text shows that resolved takes its place
  // once it is set.
  resolved.resolved = "c\td\n";
  // The header has two cells and the record three. Without a choice the table takes the widest
  // record's columns, so the header row ends in an empty third cell.
  StoredResult with_header = text_result("h1\th2\n1\t2\t3\n");
  with_header.output_split->split.has_header = true;
  const std::string at_cap(exports::kHandOutLimit, 'x');
  // For JSON in csv form the choice has no effect and the text comes back whole. The last row
  // starts one byte under the limit and lands exactly on it with the longer line end, which is
  // still accepted.
  const std::vector<Case> cases = {
      {"JSON csv with a choice is the text", json_result("{\"a\":1}"), ExportFormat::csv, ExportChoice{{1}, false},
       "{\"a\":1}"},
      {"the resolved text is used", resolved, ExportFormat::csv, std::nullopt, "c\td\n"},
      {"a table takes every column and the header", with_header, ExportFormat::excel, std::nullopt,
       "h1\th2\t\r\n1\t2\t3\r\n"},
      {"a choice narrows", with_header, ExportFormat::csv, ExportChoice{{2, 0}, false}, "1\t3\n"},
      {"csv exactly at the cap", text_result(at_cap), ExportFormat::csv, std::nullopt, at_cap},
      {"excel exactly at the cap", text_result(std::string(exports::kHandOutLimit - 2, 'x') + "\n"),
       ExportFormat::excel, std::nullopt, std::string(exports::kHandOutLimit - 2, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    auto text = format_result(c.result, c.format, c.choice);
    ASSERT_TRUE(text) << c.name << ": " << text.error().to_json();
    // EXPECT_EQ would print both texts on a failure, and some here are as long as kHandOutLimit.
    EXPECT_TRUE(*text == c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velisk
