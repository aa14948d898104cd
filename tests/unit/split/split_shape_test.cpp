/*
 * Checks how a configured separator and a quotes flag become the shape that lines are split by,
 * with one parameterised test comparing each pair's result to the expected optional.
 */
#include "core/split/split_shape.h"

#include <gtest/gtest.h>

namespace velisk::split {
namespace {

// An empty split_shape is the expected answer for the automatic separator, which settles on no
// shape here.
struct ResolveCase {
  config::Separator separator;
  bool quotes;
  std::optional<SplitShape> split_shape;
};

class SplitResolveSeparator : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(SplitResolveSeparator, GivesTheSpec) {
  EXPECT_EQ(resolve_separator(GetParam().separator, GetParam().quotes), GetParam().split_shape);
}

// Only the Delimited shapes carry the quotes flag on. A spaces minimum of 0 is raised to 1, and an
// empty custom separator becomes a tab. Fixed positions are sorted, with zeros and repeats
// dropped: {10, 0, 10, 5} gives {5, 10}.
INSTANTIATE_TEST_SUITE_P(Cases, SplitResolveSeparator,
                         ::testing::Values(ResolveCase{config::SepAuto{}, true, std::nullopt},
                                           ResolveCase{config::SepTab{}, true, Delimited{"\t", true}},
                                           ResolveCase{config::SepSemicolon{}, false, Delimited{";", false}},
                                           ResolveCase{config::SepComma{}, true, Delimited{",", true}},
                                           ResolveCase{config::SepPipe{}, false, Delimited{"|", false}},
                                           ResolveCase{config::SepSpaces{0}, true, Spaces{1}},
                                           ResolveCase{config::SepSpaces{2}, true, Spaces{2}},
                                           ResolveCase{config::SepCustom{" ; "}, true, Delimited{" ; ", true}},
                                           ResolveCase{config::SepCustom{""}, false, Delimited{"\t", false}},
                                           ResolveCase{config::SepFixed{{10, 0, 10, 5}}, true, Fixed{{5, 10}}},
                                           ResolveCase{config::SepFixed{{0}}, true, Fixed{{}}}));

}  // namespace
}  // namespace velisk::split
