/*
 * Checks to_lower on chosen strings, then compares it with text::lower_case over nearly all of
 * Unicode. The chosen cases cover results longer or shorter than their input, a sigma at the end
 * of a word, and damaged UTF-8.
 */
#include "core/util/to_lower.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/case_map.h"
#include "core/text/utf8.h"

namespace velisk::util {
namespace {

struct ToLowerCase {
  // The name becomes part of the test's name, so it must be unique and use only letters, digits
  // and underscores.
  const char* name;
  std::string input;
  std::string lower;
};

class UtilToLower : public ::testing::TestWithParam<ToLowerCase> {};

TEST_P(UtilToLower, MapsEachCharacterAlone) { EXPECT_EQ(to_lower(GetParam().input), GetParam().lower); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UtilToLower,
    ::testing::Values(ToLowerCase{"empty", "", ""}, ToLowerCase{"ascii", "Hello, WORLD_1", "hello, world_1"},
                      // No final form: a capital sigma is always σ.
                      ToLowerCase{"sigma_at_end", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
                      ToLowerCase{"capital_i_dot", "\xC4\xB0stanbul", "i\xCC\x87stanbul"},
                      ToLowerCase{"plain_i", "I", "i"},
                      ToLowerCase{"latin1", "\xC3\x89\xC3\x80\xC3\x9E", "\xC3\xA9\xC3\xA0\xC3\xBE"},
                      ToLowerCase{"below_c0_unchanged", "\xC2\xB5\xC2\xAA", "\xC2\xB5\xC2\xAA"},
                      ToLowerCase{"kelvin_and_ohm", "\xE2\x84\xAA\xE2\x84\xA6", "k\xCF\x89"},
                      ToLowerCase{"capital_sharp_s", "\xE1\xBA\x9E", "\xC3\x9F"},
                      ToLowerCase{"deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
                      ToLowerCase{"damaged_bytes_kept", "A\xFF" "B\xE2\x82", "a\xFF" "b\xE2\x82"}),
    [](const auto& p) { return std::string(p.param.name); });

// Each character on its own, bounded by line feeds, meets no context rule, so
// the whole-string mapping gives every character's full lower-case form.
TEST(UtilToLowerAll, AgreesWithTheFullMappingForEveryCharacter) {
  std::string all;
  // Starting at 0x20 leaves out the control characters, among them the line feed used as
  // separator.
  for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text::append_utf8(all, c);
    all.push_back('\n');
  }
  // Everything is compared as one string, since lower_case then has to treat the separators as
  // context as well.
  EXPECT_EQ(to_lower(all), text::lower_case(all));
}

}  // namespace
}  // namespace velisk::util
