/*
 * Pins down the exact JSON text that a config profile is written as, compact and indented, and
 * checks that both readers turn it back into an equal profile. Most tests build a value, write it
 * into a string and compare the whole string, so key order, spacing and escapes all count. The
 * lower-level tests drive an ObjectWriter by hand: fields go in one after another, and end() must
 * come before the comparison because it closes the object. The fully filled profile from the first
 * helper serves both the layout test and the round trip, so changing it means changing the
 * expected layout too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/config/settings_read.h"
#include "core/config/settings_write.h"

namespace velisk::config {
namespace {

// Every mode, every pattern kind and charset, a fixed separator, and texts that need escapes.
Profile rich_profile() {
  Profile p;
  p.name = "Clients \"2024\"";
  // The largest 32-bit unsigned value, which would come out as -1 if it passed through a signed
  // 32-bit integer.
  p.version = 4294967295u;
  // The skip count is the largest 64-bit unsigned value. A double cannot hold it exactly, so a
  // detour through floating point would change the digits.
  p.config.split = SplitConfig{SepFixed{{3, 10}}, true, 18446744073709551615u, false};
  // A missing name and an empty one are different states: std::nullopt is written as null and ""
  // as an empty string, and the round trip must keep them apart.
  p.config.columns = {{0, std::nullopt, ModeNumbering{"ID_", 1}},
                      {1, "", ModeFakeMac{}},
                      {2, "adresse", ModeFakeIp{}},
                      {3, "code", ModeRandom{Charset::digits}},
                      {4, std::nullopt, ModeRandom{Charset::letters}},
                      {5, std::nullopt, ModeRandom{Charset::alnum}}};
  p.config.json_rules = {{"a.b", ModeMask{"*"}},
                         {"c[]", ModeFixed{"ANONYME"}},
                         {"d", ModeClear{}},
                         {"e", ModeDelete{}}};
  p.config.normalize = true;
  p.config.words = {{"Dupont", "MOT_1"}};
  p.config.words_ignore_case = true;
  // Only iban is enabled and only mac has an empty text, so a flag or text written for the wrong
  // kind shows up in the expected output.
  for (auto kind : {PatternKind::email, PatternKind::phoneFr, PatternKind::iban, PatternKind::nir, PatternKind::mac,
                    PatternKind::ip})
    p.config.patterns.push_back({kind, kind == PatternKind::iban, kind == PatternKind::mac ? "" : "X_", 1});
  return p;
}

TEST(ConfigWrite, PrettyLayoutOfAProfileWithEveryVariant) {
  // In the raw literal a backslash followed by a quote is two characters, just as in the JSON.
  // Indentation is two spaces per level and no newline follows the last brace.
  const std::string expected = R"({
  "name": "Clients \"2024\"",
  "version": 4294967295,
  "config": {
    "split": {
      "separator": {
        "kind": "fixed",
        "positions": [
          3,
          10
        ]
      },
      "hasHeader": true,
      "skipLines": 18446744073709551615,
      "quotes": false
    },
    "columns": [
      {
        "index": 0,
        "name": null,
        "mode": {
          "type": "numbering",
          "text": "ID_",
          "start": 1
        }
      },
      {
        "index": 1,
        "name": "",
        "mode": {
          "type": "fakeMac"
        }
      },
      {
        "index": 2,
        "name": "adresse",
        "mode": {
          "type": "fakeIp"
        }
      },
      {
        "index": 3,
        "name": "code",
        "mode": {
          "type": "random",
          "charset": "digits"
        }
      },
      {
        "index": 4,
        "name": null,
        "mode": {
          "type": "random",
          "charset": "letters"
        }
      },
      {
        "index": 5,
        "name": null,
        "mode": {
          "type": "random",
          "charset": "alnum"
        }
      }
    ],
    "jsonRules": [
      {
        "path": "a.b",
        "mode": {
          "type": "mask",
          "ch": "*"
        }
      },
      {
        "path": "c[]",
        "mode": {
          "type": "fixed",
          "value": "ANONYME"
        }
      },
      {
        "path": "d",
        "mode": {
          "type": "clear"
        }
      },
      {
        "path": "e",
        "mode": {
          "type": "delete"
        }
      }
    ],
    "normalize": true,
    "globalValues": false,
    "words": [
      {
        "word": "Dupont",
        "replacement": "MOT_1"
      }
    ],
    "wordsIgnoreCase": true,
    "patterns": [
      {
        "kind": "email",
        "enabled": false,
        "text": "X_",
        "start": 1
      },
      {
        "kind": "phoneFr",
        "enabled": false,
        "text": "X_",
        "start": 1
      },
      {
        "kind": "iban",
        "enabled": true,
        "text": "X_",
        "start": 1
      },
      {
        "kind": "nir",
        "enabled": false,
        "text": "X_",
        "start": 1
      },
      {
        "kind": "mac",
        "enabled": false,
        "text": "",
        "start": 1
      },
      {
        "kind": "ip",
        "enabled": false,
        "text": "X_",
        "start": 1
      }
    ]
  }
})";
  const std::string pretty = profile_to_pretty_json(rich_profile());
  EXPECT_EQ(pretty, expected);
  // A second, separately built profile must give the same bytes, so the output depends on the
  // content alone.
  EXPECT_EQ(profile_to_pretty_json(rich_profile()), pretty);
}

TEST(ConfigWrite, EmptyListsInBothForms) {
  Profile p{"p", 1, {}};
  p.config.split.separator = SepSpaces{2};
  std::string compact;
  profile_to_json(p, compact);
  EXPECT_EQ(compact,
            R"({"name":"p","version":1,"config":{"split":{"separator":{"kind":"spaces","min":2},"hasHeader":false,)"
            R"("skipLines":0,"quotes":false},"columns":[],"jsonRules":[],"normalize":false,"globalValues":false,)"
            R"("words":[],"wordsIgnoreCase":false,"patterns":[]}})");
  // Empty lists stay on one line as [] even in the indented form, whereas a filled list puts each
  // element on its own line.
  EXPECT_EQ(profile_to_pretty_json(p), R"({
  "name": "p",
  "version": 1,
  "config": {
    "split": {
      "separator": {
        "kind": "spaces",
        "min": 2
      },
      "hasHeader": false,
      "skipLines": 0,
      "quotes": false
    },
    "columns": [],
    "jsonRules": [],
    "normalize": false,
    "globalValues": false,
    "words": [],
    "wordsIgnoreCase": false,
    "patterns": []
  }
})");
}

// The writer must add to the string and leave its content alone: if it cleared the buffer, the
// opening bracket would be lost and the parse would fail.
TEST(ConfigWrite, CompactAppendsToTheCallersBuffer) {
  std::string out = "[";
  profile_to_json(Profile{"a", 1, {}}, out);
  out += ",";
  profile_to_json(Profile{"b", 2, {}}, out);
  out += "]";
  const auto list = nlohmann::json::parse(out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["version"], 2);
  // Neither name contains a blank, so a space or newline found here could only come from the
  // layout.
  EXPECT_EQ(out.find_first_of(" \n"), std::string::npos);
}

TEST(ConfigWrite, StringsEscapeOnlyQuotesBackslashesAndControls) {
  std::string out;
  json::ObjectWriter o(out);
  write_separator_field(o, SepCustom{"\t\n\"\\\x1b/\x7f\xC3\xA9\b\f\r" + std::string(1, '\0') + "\x1f"});
  o.end();
  EXPECT_EQ(
      out,
      "{\"separator\":{\"kind\":\"custom\",\"value\":\"\\t\\n\\\"\\\\\\u001b/\x7f\xC3\xA9\\b\\f\\r\\u0000\\u001f\"}}");
}

// Pairs a separator with the exact compact JSON expected for its value, without the surrounding
// key.
struct SeparatorForm {
  Separator separator;
  std::string json;
};

class ConfigWriteSeparator : public ::testing::TestWithParam<SeparatorForm> {};

TEST_P(ConfigWriteSeparator, FieldFollowsTheObjectsMembers) {
  const auto& c = GetParam();
  std::string first;
  json::ObjectWriter a(first);
  write_separator_field(a, c.separator);
  a.key("hasHeader").append("true");
  a.end();
  EXPECT_EQ(first, "{\"separator\":" + c.json + ",\"hasHeader\":true}");

  // The buffer already holds text, so the comma has to depend on the members written to this
  // object, not on whether the string is empty: none before "n", one before "separator".
  std::string later = "x";
  json::ObjectWriter b(later);
  b.key("n").append("1");
  write_separator_field(b, c.separator);
  b.end();
  EXPECT_EQ(later, "x{\"n\":1,\"separator\":" + c.json + "}");
}

// The positions 3, 10, 0 are deliberately unsorted and must come out in the order given.
INSTANTIATE_TEST_SUITE_P(
    Config, ConfigWriteSeparator,
    ::testing::Values(SeparatorForm{SepAuto{}, R"({"kind":"auto"})"}, SeparatorForm{SepTab{}, R"({"kind":"tab"})"},
                      SeparatorForm{SepSemicolon{}, R"({"kind":"semicolon"})"},
                      SeparatorForm{SepComma{}, R"({"kind":"comma"})"}, SeparatorForm{SepPipe{}, R"({"kind":"pipe"})"},
                      SeparatorForm{SepSpaces{18446744073709551615u},
                                    R"({"kind":"spaces","min":18446744073709551615})"},
                      SeparatorForm{SepCustom{""}, R"({"kind":"custom","value":""})"},
                      SeparatorForm{SepFixed{}, R"({"kind":"fixed","positions":[]})"},
                      SeparatorForm{SepFixed{{3, 10, 0}}, R"({"kind":"fixed","positions":[3,10,0]})"}));

TEST(ConfigWrite, NumberListField) {
  std::string out;
  json::ObjectWriter o(out);
  const std::vector<std::uint64_t> none;
  const std::vector<std::uint64_t> some{0, 7, 18446744073709551615u};
  // An empty list still writes its key with [], and it counts as a member, so the next field
  // starts with a comma.
  write_number_list_field(o, "irregularLines", none);
  write_number_list_field(o, "overflowLines", some);
  o.end();
  EXPECT_EQ(out, R"({"irregularLines":[],"overflowLines":[0,7,18446744073709551615]})");
}

TEST(ConfigWrite, ReadingWhatIsWrittenGivesTheProfileBack) {
  // Combines a control character, quotes, non-ASCII text, a backslash and 0x7f, so unescaping in
  // the readers is tested along with escaping in the writer.
  Profile escaped{"\x01 \"é\" \\ / \x7f", 0, {}};
  escaped.config.split = SplitConfig{SepCustom{"\t|\n"}, false, 0, true};
  for (const Profile& p : {rich_profile(), Profile{}, escaped}) {
    std::string compact;
    profile_to_json(p, compact);
    for (const std::string& text : {compact, profile_to_pretty_json(p)}) {
      auto from_text = profile_from_json(text);
      // Stops the test before the result is dereferenced, since a failed read holds an error
      // instead of a profile.
      ASSERT_TRUE(from_text.ok()) << from_text.error().message << "\n" << text;
      EXPECT_TRUE(*from_text == p) << text;
      auto from_value = profile_from_value(nlohmann::json::parse(text));
      ASSERT_TRUE(from_value.ok()) << from_value.error();
      EXPECT_TRUE(*from_value == p) << text;
    }
  }
}

}  // namespace
}  // namespace velisk::config
