#include "core/engine/preview.h"

#include <gtest/gtest.h>

#include <string>

#include "core/detect/detect.h"
#include "core/engine/json_fields.h"
#include "core/split/split.h"

namespace velisk::engine {
namespace {

// The preview reads the records one at a time; it must agree with the split of
// the whole document that every other reader makes.
TEST(BuildPreview, AgreesWithTheWholeDocumentSplit) {
  const std::string texts[] = {
      "a,b\n\"x\ny\",z\n\n  \nc,d,e\n1\n",
      "h1;h2\n\n1;2;3\n4;5\n6;7\n8\n",
      "skip\nskip\n\nh\tx\n1\t2\n",
      "",
      "\"open,a\nb,c\n",
  };
  for (std::uint64_t skip : {0u, 1u, 3u, 9u}) {
    for (bool header : {false, true}) {
      for (const auto& text : texts) {
        config::SplitConfig settings;
        settings.has_header = header;
        settings.skip_lines = skip;
        const Preview p = build_preview(text, settings);
        const detect::SplitResult whole = detect::detect_and_split(text, settings);
        std::vector<std::uint64_t> counts;
        std::vector<std::uint64_t> lines;
        for (std::uint64_t i = skip; i < whole.records.size(); ++i) {
          if (whole.header_index == i || split::is_blank(whole.records[i].text)) continue;
          counts.push_back(split::count_fields(whole.split_shape, whole.records[i].text));
          lines.push_back(whole.records[i].line_no);
        }
        const std::string where = "skip " + std::to_string(skip) + " header " + std::to_string(header) + ": " + text;
        EXPECT_EQ(p.total_records, whole.records.size()) << where;
        EXPECT_EQ(p.header.has_value(), whole.header_index.has_value()) << where;
        EXPECT_EQ(p.ncols, detect::most_frequent(counts).value) << where;
        EXPECT_EQ(p.separator, whole.separator) << where;
        EXPECT_EQ(p.confidence, whole.confidence) << where;
        ASSERT_EQ(p.rows.size(), counts.size()) << where;
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
          EXPECT_EQ(p.rows[r].line_no, lines[r]) << where;
          EXPECT_EQ(p.rows[r].irregular, counts[r] != p.ncols) << where;
        }
      }
    }
  }
}

TEST(ListJsonFields, ReportsTheScanFailurePosition) {
  EXPECT_EQ(list_json_fields("{\"a\":1,}").error(), 7u);
  EXPECT_EQ(list_json_fields("").error(), 0u);
}

}  // namespace
}  // namespace velisk::engine
