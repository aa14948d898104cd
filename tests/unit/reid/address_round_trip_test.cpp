// Every address the detections write comes back on restore, wherever it
// stands: after a label's colon, an equals sign, a parenthesis, at a line's
// start, or after a hex label that could pass for a group of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/free_text.h"
#include "core/engine/free_text_matcher.h"
#include "core/reid/reidentify.h"

namespace velisk::reid {
namespace {

// Fills every byte with b, so the four seeds used below differ in all their bytes.
Seed seed_of(std::uint8_t b) {
  Seed s;
  s.fill(b);
  return s;
}

TEST(AddressRoundTrip, EveryWrittenAddressIsRestoredWhereverItStands) {
  const std::vector<std::string> addresses = {
      "10.1.2.3",
      "192.168.001.020",
      "2001:0db8:0000:0000:0000:ff00:0042:8329",
      "2001:db8::ff00:42:8329",
      "2001:DB8::FF00:42:8329",
      "fe80::1a2b:3c4d",
      "::ffff:10.1.2.3",
      "0000:0000:0000:0000:0000:ffff:6dad:8d19",
      "64:ff9b::10.1.2.3",
      "2001:db8:1:2:3:4:5:6",
      "00:1a:2b:3c:4d:5e",
      "00-1A-2B-3C-4D-5E",
      "001a.2b3c.4d5e",
      "00:1a:2b:ff:fe:3c:4d:5e",
      "00-1a-2b-ff-fe-3c-4d-5e",
  };
  const std::vector<std::string> befores = {"", "v:", "v=", "(", "ip: ", "1:", "a:", "fe80:", "x.", "\n", "[", "\""};
  // The last one puts a second address in the text, so a single restore may have two replacements
  // to undo.
  const std::vector<std::string> afters = {"", ",", ")", ".", "\n", ":", " et 10.9.8.7"};
  config::AnonConfig config;
  config.patterns = {{config::PatternKind::mac, true, "", 1}, {config::PatternKind::ip, true, "", 1}};
  // Built once, since it depends on the config alone; the table and the replacement map are made
  // anew for each text.
  auto matcher = engine::build_word_matcher(config);
  ASSERT_TRUE(matcher.ok());
  std::size_t restored = 0;
  for (std::uint8_t seed = 1; seed <= 4; ++seed) {
    for (const std::string& address : addresses) {
      for (const std::string& before : befores) {
        for (const std::string& after : afters) {
          const std::string text = "ligne " + before + address + after;
          MappingTable table(seed_of(seed));
          engine::SpanReplacements map;
          engine::ResultStats stats;
          ASSERT_TRUE(engine::replace_free_text(*matcher, text, map, table, stats).ok());
          // Some contexts may keep an address from being detected. Nothing was written then, so
          // there is nothing to restore and the text is not counted.
          if (map.empty()) continue;
          const std::string written = engine::apply_replacements(map, text);
          // Only the written text and the table's entries go in, so the original spelling, such as
          // capitals or leading zeros, has to come from the entries.
          const ReidentifyResult back = reidentify(written, table.entries());
          EXPECT_EQ(back.text, text) << "written: " << written;
          restored += back.text == text;
        }
      }
    }
  }
  // Guards against a test that passes by skipping. There are 15 * 12 * 7 = 1260 texts per seed and
  // 5040 over the four seeds, so more than 2520, over half, must have been replaced and restored.
  EXPECT_GT(restored, addresses.size() * befores.size() * afters.size() * 2);
}

}  // namespace
}  // namespace velisk::reid
