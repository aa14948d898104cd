// Reader cases run through both families: a profile text (the case wrapped into a
// profile where it is a configuration or split settings) and a parsed value.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "core/config/settings_read.h"
#include "core/config/settings_write.h"

namespace velisk::config {
namespace {

// Says which record a case's JSON describes. The text family has a single entry point,
// profile_from_json, so a smaller record must be wrapped before it is read and taken out again
// afterwards; the value family has a reader for each of the three.
enum class Target { Profile, Config, Split };
using Record = std::variant<Profile, AnonConfig, SplitConfig>;

// Puts the case inside the smallest profile that can be read: "name" and "config" are there
// because a profile without either is refused. Split settings {"skipLines":3} become
// {"name":"p","config":{"split":{"skipLines":3}}}. The wrapping shifts columns, so cases that use
// it compare messages only; positions are checked on whole texts further down.
std::string wrap(Target t, const std::string& json) {
  switch (t) {
    case Target::Profile: return json;
    case Target::Config: return R"({"name":"p","config":)" + json + "}";
    case Target::Split: return R"({"name":"p","config":{"split":)" + json + "}}";
  }
  // Reached only by a value outside the three enumerators; it gives that path a result too.
  return json;
}

// Reads the wrapped text as a whole profile, then keeps just the part the case is about, so that
// the variant holds the same alternative as the expected record. Line and column are dropped here,
// which leaves an error of the same type as the one the value family gives.
Result<Record, std::string> read_text(Target t, const std::string& json) {
  auto r = profile_from_json(wrap(t, json));
  if (!r) return Err{r.error().message};
  switch (t) {
    case Target::Profile: return Record{*r};
    case Target::Config: return Record{r->config};
    case Target::Split: return Record{r->config.split};
  }
  return Err{std::string("?")};
}

// The three value readers return results of different types. This brings them to the one type
// read_text returns, so a test can call either family through the same kind of function pointer.
template <class T>
Result<Record, std::string> lift(Result<T, std::string> r) {
  if (!r) return Err{r.error()};
  return Record{*r};
}

Result<Record, std::string> read_parsed(Target t, const std::string& json) {
  // The parser throws on malformed JSON, so a case run through both families must be well formed,
  // even one that is to be refused. Parsing also loses some of the text: of repeated names only
  // the last is left, and an integer too large for 64 bits becomes a floating point number.
  const auto v = nlohmann::json::parse(json);
  switch (t) {
    case Target::Profile: return lift(profile_from_value(v));
    case Target::Config: return lift(anon_config_from_value(v));
    case Target::Split: return lift(split_config_from_value(v));
  }
  return Err{std::string("?")};
}

// The compact form, for readable failure messages.
std::string shown(const Record& r) {
  // The writer takes whole profiles, so a smaller record is set into a default one first. The
  // variant holds one alternative, hence just one of the three tests below applies and the rest of
  // the profile stays at its defaults.
  Profile p;
  if (const auto* profile = std::get_if<Profile>(&r)) p = *profile;
  if (const auto* config = std::get_if<AnonConfig>(&r)) p.config = *config;
  if (const auto* split = std::get_if<SplitConfig>(&r)) p.config.split = *split;
  std::string out;
  profile_to_json(p, out);
  return out;
}

// Returns Mode itself, so the rule lists below receive a finished Mode rather than a ModeClear
// still to be converted.
Mode clear() { return ModeClear{}; }

// A JSON that both families must read, and the record it must give. The alternative held by
// expected has to match target, AnonConfig for Config for instance: variants that hold different
// alternatives compare unequal whatever their contents.
struct Accepted {
  const char* name;
  Target target;
  std::string json;
  Record expected;
};

// Adds nothing to the base class but the parameter type; TEST_P needs a class of its own to tie
// the cases to.
class ConfigReadAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(ConfigReadAccepted, BothFamiliesGiveTheRecord) {
  const auto& c = GetParam();
  // Both readers have the same signature, so one loop serves them, and the pointer is compared
  // with read_text to name the family in a failure. The ASSERT leaves the whole test: when the
  // text family refuses a case, the value family is not tried.
  for (auto* family : {&read_text, &read_parsed}) {
    auto r = family(c.target, c.json);
    ASSERT_TRUE(r.ok()) << (family == &read_text ? "text: " : "value: ") << r.error();
    // The written form comes first because its difference can be read in a failure message. It is
    // not enough alone: a default AnonConfig and a default Profile are written alike, as shown()
    // puts the former into a default profile. The comparison of the records themselves tells them
    // apart.
    EXPECT_EQ(shown(*r), shown(c.expected));
    EXPECT_TRUE(*r == c.expected);
  }
}

// The split settings of a configuration that has no "split" member. They are not to be confused
// with SplitConfig{}, which is what a present but empty "split":{} gives; the cases
// empty_config_quotes_false and empty_split_quotes_true hold the two apart.
const SplitConfig kNoSplit = AnonConfig{}.split;

// A record may be an object or an array of its members in order, and a tagged one puts its tag
// first: ["mac",true,"",7] is a pattern that starts at 7, ["spaces",2] a separator. Trailing
// elements may be left out where they have defaults, so [["spaces",2],true,5] keeps quotes true.
// Unknown members are skipped, even repeated ones. Lists keep order and repeats: two rules for
// column 2 both stay, and positions 10,0,10,5 are not sorted. A null column name is no name, while
// "" is a name. Case names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Config, ConfigReadAccepted,
    ::testing::Values(
        // Profile
        Accepted{"version_defaults_to_1", Target::Profile, R"({"name":"p","config":{}})", Profile{"p", 1, {}}},
        Accepted{"members_in_any_order", Target::Profile, R"({"config":{},"version":4294967295,"name":"é"})",
                 Profile{"é", 4294967295u, {}}},
        Accepted{"positional_profile", Target::Profile, R"(["p",1,{}])", Profile{"p", 1, {}}},
        Accepted{"positional_version_zero", Target::Profile, R"(["p",0,[]])", Profile{"p", 0, {}}},
        Accepted{"unknown_members_skipped", Target::Profile,
                 R"({"x":1,"x":[{"y":null}],"Name":5,"name":"p","config":{}})", Profile{"p", 1, {}}},
        Accepted{"escapes_and_surrogate_pair", Target::Profile,
                 R"({"name":"a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","config":{}})",
                 Profile{"a\"\\/\b\f\n\r\t\u00e9\U0001F600", 1, {}}},
        Accepted{"escaped_member_name", Target::Profile, R"({"n\u0061me":"p","config":{}})", Profile{"p", 1, {}}},
        // AnonConfig
        Accepted{"empty_config_quotes_false", Target::Config, "{}", AnonConfig{}},
        Accepted{"empty_positional_config", Target::Config, "[]", AnonConfig{}},
        Accepted{"empty_split_quotes_true", Target::Config, R"({"split":{}})", AnonConfig{.split = SplitConfig{}}},
        Accepted{"options", Target::Config,
                 R"({"normalize":true,"globalValues":true,"wordsIgnoreCase":true,"patterns":[]})",
                 AnonConfig{.split = kNoSplit, .normalize = true, .global_values = true, .words_ignore_case = true}},
        Accepted{"column_rules", Target::Config,
                 R"({"columns":[{"index":0,"name":null,"mode":{"type":"clear"}},{"index":2,"mode":{"type":"mask"}},
                     {"mode":{"ch":"ab","type":"mask"},"name":"","index":2},[3,null,["numbering","ID_",0]],
                     [1,"c",{"type":"delete","ch":"x"}]]})",
                 AnonConfig{.split = kNoSplit,
                            .columns = {{0, std::nullopt, clear()},
                                        {2, std::nullopt, ModeMask{"X"}},
                                        {2, "", ModeMask{"ab"}},
                                        {3, std::nullopt, ModeNumbering{"ID_", 0}},
                                        {1, "c", ModeDelete{}}}}},
        Accepted{"every_mode", Target::Config,
                 R"({"jsonRules":[{"path":"a","mode":{"type":"numbering","text":"N_","start":18446744073709551615}},
                     {"path":"b","mode":{"type":"fakeMac"}},{"path":"c","mode":{"type":"fakeIp"}},
                     {"path":"d","mode":{"type":"random","charset":"letters"}},
                     {"path":"e","mode":{"type":"random","charset":{"alnum":null}}},
                     {"path":"f","mode":{"type":"mask","ch":""}},{"path":"g","mode":{"type":"fixed","value":""}},
                     ["h",["clear"]],["i",["mask"]],["j",["random","digits"]]]})",
                 AnonConfig{.split = kNoSplit,
                            .json_rules = {{"a", ModeNumbering{"N_", 18446744073709551615u}},
                                           {"b", ModeFakeMac{}},
                                           {"c", ModeFakeIp{}},
                                           {"d", ModeRandom{Charset::letters}},
                                           {"e", ModeRandom{Charset::alnum}},
                                           {"f", ModeMask{""}},
                                           {"g", ModeFixed{""}},
                                           {"h", clear()},
                                           {"i", ModeMask{"X"}},
                                           {"j", ModeRandom{Charset::digits}}}}},
        Accepted{"words", Target::Config, R"({"words":[{"word":"","replacement":"MOT_1"},["a","b"]]})",
                 AnonConfig{.split = kNoSplit, .words = {{"", "MOT_1"}, {"a", "b"}}}},
        Accepted{"patterns_defaults_repeats_and_forms", Target::Config,
                 R"({"patterns":[{"kind":"email","enabled":true},{"kind":"email","enabled":false,"start":0},
                     ["iban",false],["nir",true,"N_"],["mac",true,"",7],{"enabled":true,"kind":{"ip":null}}]})",
                 AnonConfig{.split = kNoSplit,
                            .patterns = {{PatternKind::email, true, "", 1},
                                         {PatternKind::email, false, "", 0},
                                         {PatternKind::iban, false, "", 1},
                                         {PatternKind::nir, true, "N_", 1},
                                         {PatternKind::mac, true, "", 7},
                                         {PatternKind::ip, true, "", 1}}}},
        // SplitConfig and Separator
        Accepted{"empty_split", Target::Split, "{}", SplitConfig{}},
        Accepted{"all_split_members", Target::Split,
                 R"({"separator":{"kind":"tab"},"hasHeader":true,"skipLines":3,"quotes":false})",
                 SplitConfig{SepTab{}, true, 3, false}},
        Accepted{"largest_u64", Target::Split, R"({"skipLines":18446744073709551615})",
                 SplitConfig{SepAuto{}, false, 18446744073709551615u, true}},
        Accepted{"minus_zero_is_zero", Target::Split, R"({"skipLines":-0})", SplitConfig{}},
        Accepted{"member_name_case_matters", Target::Split, R"({"HasHeader":true,"hasheader":true})", SplitConfig{}},
        Accepted{"tag_last", Target::Split, R"({"separator":{"min":2,"kind":"spaces"}})",
                 SplitConfig{SepSpaces{2}, false, 0, true}},
        Accepted{"unit_variant_skips_members", Target::Split, R"({"separator":{"kind":"tab","min":3,"min":4}})",
                 SplitConfig{SepTab{}, false, 0, true}},
        Accepted{"empty_custom", Target::Split, R"({"separator":{"kind":"custom","value":""}})",
                 SplitConfig{SepCustom{""}, false, 0, true}},
        Accepted{"fixed_positions_unchanged", Target::Split,
                 R"({"separator":{"kind":"fixed","positions":[10,0,10,5]}})",
                 SplitConfig{SepFixed{{10, 0, 10, 5}}, false, 0, true}},
        Accepted{"other_separators", Target::Split, R"([{"kind":"semicolon"}])", SplitConfig{SepSemicolon{}}},
        Accepted{"positional_split_short", Target::Split, R"([["spaces",2],true,5])",
                 SplitConfig{SepSpaces{2}, true, 5, true}},
        Accepted{"positional_separators", Target::Split, R"([["pipe"],false,0,false])",
                 SplitConfig{SepPipe{}, false, 0, false}},
        Accepted{"positional_fixed", Target::Split, R"([["fixed",[]]])", SplitConfig{SepFixed{}}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A JSON that both families must refuse, with the exact message. It has to be well-formed JSON, as
// read_parsed parses it before any reader sees it; faults of syntax belong with the text-only
// cases below.
struct Refused {
  const char* name;
  Target target;
  std::string json;
  std::string message;
  // Null means that both families give the same message. The one case that sets it is
  // 18446744073709551616, one more than 64 bits hold: the text reader still sees the digits, while
  // the parsed value is already a floating point number and is reported as 18446744073709552000.0.
  const char* value_message = nullptr;  // when a parsed value reads differently
};

// Separate from the accepted cases because the parameter type differs.
class ConfigReadRefused : public ::testing::TestWithParam<Refused> {};

// Each ASSERT must come before the error is read, since an accepted result has none. When a case
// is accepted by mistake, the message shows the record it gave; that expression is evaluated only
// on failure, so it does not touch a refused result.
TEST_P(ConfigReadRefused, BothFamiliesRefuseWithTheMessage) {
  const auto& c = GetParam();
  auto text = read_text(c.target, c.json);
  ASSERT_FALSE(text.ok()) << shown(*text);
  EXPECT_EQ(text.error(), c.message);
  auto value = read_parsed(c.target, c.json);
  ASSERT_FALSE(value.ok()) << shown(*value);
  EXPECT_EQ(value.error(), c.value_message ? std::string(c.value_message) : c.message);
}

// The end of the message for an unknown mode: the names as JSON spells them, in the order the
// reader lists them. A mode added to the reader's list has to be added here in the same place.
const std::string kModes =
    "expected one of `numbering`, `fakeMac`, `fakeIp`, `random`, `mask`, `fixed`, `clear`, `delete`";

// For an array that is too short, the length in the message is the place of the first missing
// element that has no default. ["p"] reports 2, not 1, because the version at place 1 has a
// default and the configuration at place 2 has none. The tag is not counted: ["numbering","x"] has
// length 1 and ["mask","x","y"] length 2. Elements are read before the length is judged, so a
// nine-element configuration that begins with null is refused for the null, and only one that
// begins with {} for its length.
INSTANTIATE_TEST_SUITE_P(
    Config, ConfigReadRefused,
    ::testing::Values(
        // Profile
        Refused{"profile_not_object", Target::Profile, R"("p")",
                R"(invalid type: string "p", expected struct Profile)"},
        Refused{"no_name", Target::Profile, R"({"config":{}})", "missing field `name`"},
        Refused{"no_config", Target::Profile, R"({"name":"p"})", "missing field `config`"},
        Refused{"name_null", Target::Profile, R"({"name":null,"config":{}})", "invalid type: null, expected a string"},
        Refused{"version_too_big", Target::Profile, R"({"name":"p","version":4294967296,"config":{}})",
                "invalid value: integer `4294967296`, expected u32"},
        Refused{"version_negative", Target::Profile, R"({"name":"p","version":-1,"config":{}})",
                "invalid value: integer `-1`, expected u32"},
        Refused{"positional_name_only", Target::Profile, R"(["p"])",
                "invalid length 2, expected struct Profile with 3 elements"},
        Refused{"positional_empty", Target::Profile, "[]", "invalid length 0, expected struct Profile with 3 elements"},
        Refused{"positional_too_long", Target::Profile, R"(["p",1,{},null])",
                "invalid length 4, expected struct Profile with 3 elements"},
        // AnonConfig and its rules
        Refused{"config_null", Target::Config, "null", "invalid type: null, expected struct AnonConfig"},
        Refused{"split_null", Target::Config, R"({"split":null})", "invalid type: null, expected struct SplitConfig"},
        Refused{"split_number", Target::Config, R"({"split":3})",
                "invalid type: integer `3`, expected struct SplitConfig"},
        Refused{"config_too_long", Target::Config, "[null,[],[],false,false,[],false,[],1]",
                "invalid type: null, expected struct SplitConfig"},
        Refused{"config_nine_elements", Target::Config, "[{},[],[],false,false,[],false,[],1]",
                "invalid length 9, expected fewer elements in array"},
        Refused{"columns_not_list", Target::Config, R"({"columns":{}})", "invalid type: map, expected a sequence"},
        Refused{"option_null", Target::Config, R"({"normalize":null})", "invalid type: null, expected a boolean"},
        Refused{"column_without_index", Target::Config, R"({"columns":[{"mode":{"type":"clear"}}]})",
                "missing field `index`"},
        Refused{"column_index_negative", Target::Config, R"({"columns":[{"index":-1,"mode":{"type":"clear"}}]})",
                "invalid value: integer `-1`, expected u64"},
        Refused{"column_index_fraction", Target::Config, R"({"columns":[{"index":2.5,"mode":{"type":"clear"}}]})",
                "invalid type: floating point `2.5`, expected u64"},
        Refused{"column_name_number", Target::Config, R"({"columns":[{"index":0,"name":5,"mode":{"type":"clear"}}]})",
                "invalid type: integer `5`, expected a string"},
        Refused{"column_without_mode", Target::Config, R"({"columns":[{"index":0}]})", "missing field `mode`"},
        Refused{"positional_column_short", Target::Config, R"({"columns":[[0]]})",
                "invalid length 1, expected struct ColumnRule with 3 elements"},
        Refused{"positional_column_without_mode", Target::Config, R"({"columns":[[0,null]]})",
                "invalid length 2, expected struct ColumnRule with 3 elements"},
        Refused{"positional_column_long", Target::Config, R"({"columns":[[0,null,["clear"],1]]})",
                "invalid length 4, expected struct ColumnRule with 3 elements"},
        Refused{"json_rule_short", Target::Config, R"({"jsonRules":[["a"]]})",
                "invalid length 1, expected struct JsonRule with 2 elements"},
        Refused{"word_rule_short", Target::Config, R"({"words":[{"word":"a"}]})", "missing field `replacement`"},
        Refused{"word_rule_positional", Target::Config, R"({"words":[[]]})",
                "invalid length 0, expected struct WordRule with 2 elements"},
        Refused{"mode_plain_string", Target::Config, R"({"jsonRules":[{"path":"a","mode":"clear"}]})",
                R"(invalid type: string "clear", expected internally tagged enum Mode)"},
        Refused{"mode_type_case", Target::Config, R"({"jsonRules":[{"path":"a","mode":{"type":"Clear"}}]})",
                "unknown variant `Clear`, " + kModes},
        Refused{"mode_without_type", Target::Config, R"({"jsonRules":[{"path":"a","mode":{"ch":"x"}}]})",
                "missing field `type`"},
        Refused{"mode_type_not_string", Target::Config, R"({"jsonRules":[{"path":"a","mode":{"type":null}}]})",
                "invalid type: null, expected variant identifier"},
        Refused{"numbering_without_start", Target::Config,
                R"({"jsonRules":[{"path":"a","mode":{"type":"numbering","text":"x"}}]})", "missing field `start`"},
        Refused{"numbering_start_fraction", Target::Config,
                R"({"jsonRules":[{"path":"a","mode":{"type":"numbering","text":"x","start":1.5}}]})",
                "invalid type: floating point `1.5`, expected u64"},
        Refused{"numbering_start_negative", Target::Config,
                R"({"jsonRules":[{"path":"a","mode":{"type":"numbering","text":"x","start":-1}}]})",
                "invalid value: integer `-1`, expected u64"},
        Refused{"positional_numbering_short", Target::Config, R"({"jsonRules":[["a",["numbering","x"]]]})",
                "invalid length 1, expected struct variant Mode::Numbering with 2 elements"},
        Refused{"positional_mode_empty", Target::Config, R"({"jsonRules":[["a",[]]]})",
                "invalid length 0, expected internally tagged enum Mode"},
        Refused{"positional_mask_long", Target::Config, R"({"jsonRules":[["a",["mask","x","y"]]]})",
                "invalid length 2, expected fewer elements in array"},
        Refused{"random_without_charset", Target::Config, R"({"jsonRules":[{"path":"a","mode":{"type":"random"}}]})",
                "missing field `charset`"},
        Refused{"random_charset_null", Target::Config,
                R"({"jsonRules":[{"path":"a","mode":{"type":"random","charset":null}}]})",
                "invalid type: null, expected enum Charset"},
        Refused{"random_charset_unknown", Target::Config,
                R"({"jsonRules":[{"path":"a","mode":{"type":"random","charset":"hex"}}]})",
                "unknown variant `hex`, expected one of `digits`, `letters`, `alnum`"},
        Refused{"fixed_without_value", Target::Config, R"({"jsonRules":[{"path":"a","mode":{"type":"fixed"}}]})",
                "missing field `value`"},
        Refused{"pattern_without_enabled", Target::Config, R"({"patterns":[{"kind":"email"}]})",
                "missing field `enabled`"},
        Refused{"pattern_kind_unknown", Target::Config, R"({"patterns":[{"kind":"phone","enabled":true}]})",
                "unknown variant `phone`, expected one of `email`, `phoneFr`, `iban`, `nir`, `mac`, `ip`"},
        Refused{"pattern_kind_number", Target::Config, R"({"patterns":[{"kind":5,"enabled":true}]})",
                "invalid type: integer `5`, expected enum PatternKind"},
        Refused{"pattern_kind_object_value", Target::Config, R"({"patterns":[{"kind":{"email":1},"enabled":true}]})",
                "invalid type: integer `1`, expected unit variant"},
        Refused{"pattern_kind_object_two", Target::Config,
                R"({"patterns":[{"kind":{"email":null,"ip":null},"enabled":true}]})",
                "invalid value: map, expected map with a single key"},
        Refused{"pattern_kind_object_empty", Target::Config, R"({"patterns":[{"kind":{},"enabled":true}]})",
                "invalid value: map, expected map with a single key"},
        Refused{"positional_pattern_short", Target::Config, R"({"patterns":[["email"]]})",
                "invalid length 1, expected struct PatternRule with 4 elements"},
        Refused{"positional_pattern_long", Target::Config, R"({"patterns":[["email",true,"",1,2]]})",
                "invalid length 5, expected struct PatternRule with 4 elements"},
        // SplitConfig and Separator
        Refused{"split_string", Target::Split, R"("tab")",
                R"(invalid type: string "tab", expected struct SplitConfig)"},
        Refused{"skip_fraction", Target::Split, R"({"skipLines":1.5})",
                "invalid type: floating point `1.5`, expected u64"},
        Refused{"skip_one_point_zero", Target::Split, R"({"skipLines":1.0})",
                "invalid type: floating point `1.0`, expected u64"},
        Refused{"skip_exponent", Target::Split, R"({"skipLines":1e2})",
                "invalid type: floating point `100.0`, expected u64"},
        Refused{"skip_negative", Target::Split, R"({"skipLines":-1})", "invalid value: integer `-1`, expected u64"},
        Refused{"skip_string", Target::Split, R"({"skipLines":"3"})", R"(invalid type: string "3", expected u64)"},
        Refused{"skip_beyond_u64", Target::Split, R"({"skipLines":18446744073709551616})",
                "invalid value: integer `18446744073709551616`, expected u64",
                "invalid type: floating point `18446744073709552000.0`, expected u64"},
        Refused{"has_header_string", Target::Split, R"({"hasHeader":"true"})",
                R"(invalid type: string "true", expected a boolean)"},
        Refused{"quotes_null", Target::Split, R"({"quotes":null})", "invalid type: null, expected a boolean"},
        Refused{"separator_plain_string", Target::Split, R"({"separator":"tab"})",
                R"(invalid type: string "tab", expected internally tagged enum Separator)"},
        Refused{"separator_null", Target::Split, R"({"separator":null})",
                "invalid type: null, expected internally tagged enum Separator"},
        Refused{"separator_kind_case", Target::Split, R"({"separator":{"kind":"Tab"}})",
                "unknown variant `Tab`, expected one of `auto`, `tab`, `semicolon`, `comma`, `pipe`, `spaces`, "
                "`custom`, `fixed`"},
        Refused{"separator_without_kind", Target::Split, R"({"separator":{"min":1}})", "missing field `kind`"},
        Refused{"separator_kind_number", Target::Split, R"({"separator":{"kind":5}})",
                "invalid type: integer `5`, expected variant identifier"},
        Refused{"spaces_without_min", Target::Split, R"({"separator":{"kind":"spaces"}})", "missing field `min`"},
        Refused{"spaces_min_string", Target::Split, R"({"separator":{"kind":"spaces","min":"2"}})",
                R"(invalid type: string "2", expected u64)"},
        Refused{"custom_value_null", Target::Split, R"({"separator":{"kind":"custom","value":null}})",
                "invalid type: null, expected a string"},
        Refused{"fixed_position_negative", Target::Split, R"({"separator":{"kind":"fixed","positions":[1,-2]}})",
                "invalid value: integer `-2`, expected u64"},
        Refused{"fixed_positions_not_list", Target::Split, R"({"separator":{"kind":"fixed","positions":3}})",
                "invalid type: integer `3`, expected a sequence"},
        Refused{"positional_spaces_short", Target::Split, R"({"separator":["spaces"]})",
                "invalid length 0, expected struct variant Separator::Spaces with 1 element"},
        Refused{"positional_custom_long", Target::Split, R"({"separator":["custom","a","b"]})",
                "invalid length 2, expected struct variant Separator::Custom with 1 element"},
        Refused{"positional_tab_long", Target::Split, R"({"separator":["tab",1]})",
                "invalid length 1, expected fewer elements in array"},
        Refused{"positional_separator_empty", Target::Split, R"({"separator":[]})",
                "invalid length 0, expected internally tagged enum Separator"},
        Refused{"positional_split_long", Target::Split, R"([{"kind":"auto"},true,0,true,1])",
                "invalid length 5, expected fewer elements in array"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Text only: positions, repeated members, the whole text, nesting ----

struct TextFault {
  // A whole profile text, given to the reader without wrapping, so that line and column count from
  // its own first byte. The expected error lists message, line and column in that order.
  const char* name;
  std::string text;
  ReadError expected;
};

// Apart from the shared cases because a parsed value has no positions and malformed text cannot be
// turned into one.
class ConfigReadTextFault : public ::testing::TestWithParam<TextFault> {};

// The message and both coordinates are checked with EXPECT, so a fault reported in the wrong place
// shows all that differs at once. The ASSERT before them is needed because an accepted text has no
// error to read.
TEST_P(ConfigReadTextFault, RefusedAtPosition) {
  const auto& c = GetParam();
  auto r = profile_from_json(c.text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, c.expected.message);
  EXPECT_EQ(r.error().line, c.expected.line);
  EXPECT_EQ(r.error().column, c.expected.column);
}

const std::string kPrettyWithoutName = "{\n  \"version\": 1,\n  \"config\": {\n    \"normalize\": true\n  }\n}";

// Lines count from 1, and the column is that of the last byte read on the line, so an empty text
// fails at 1, 0 and " \n" at 2, 0. Where a fault is placed depends on its kind. A wrong value is
// reported at the value, and a repeated profile member at its opening quote, column 13 in
// duplicate_name. A repeated member of a tagged record is reported at that record's closing brace,
// column 71 in duplicate_type. The first fault met wins: {"name":5} x) fails on the 5 at column 9,
// not on what follows the object.
INSTANTIATE_TEST_SUITE_P(
    Config, ConfigReadTextFault,
    ::testing::Values(
        TextFault{"duplicate_name", R"({"name":"a","name":"a","config":{}})", {"duplicate field `name`", 1, 13}},
        TextFault{"duplicate_type",
                  R"({"name":"a","config":{"jsonRules":[["p",{"type":"clear","type":"clear"}]]}})",
                  {"duplicate field `type`", 1, 71}},
        TextFault{"duplicate_variant_member",
                  R"({"name":"a","config":{"split":{"separator":{"kind":"spaces","min":1,"min":1}}}})",
                  {"duplicate field `min`", 1, 76}},
        TextFault{"missing_name_after_last_brace", kPrettyWithoutName, {"missing field `name`", 6, 1}},
        TextFault{"missing_in_nested_object_after_its_brace",
                  "{\"name\":\"a\",\"config\":{\"words\":[\n {\"word\":\"w\"} ]}}",
                  {"missing field `replacement`", 2, 13}},
        TextFault{"short_array_after_its_bracket",
                  "[\"a\"\n\n  ]",
                  {"invalid length 2, expected struct Profile with 3 elements", 3, 3}},
        TextFault{"bad_tagged_record_after_its_brace",
                  R"({"name":"a","config":{"split":{"separator":{"kind":"x"} }}})",
                  {"unknown variant `x`, expected one of `auto`, `tab`, `semicolon`, `comma`, `pipe`, `spaces`, "
                   "`custom`, `fixed`",
                   1, 55}},
        TextFault{"value_fault_at_value",
                  "{\"name\":\"a\",\n\"config\":{\"normalize\":1}}",
                  {"invalid type: integer `1`, expected a boolean", 2, 23}},
        TextFault{"byte_order_mark", "\xEF\xBB\xBF{\"name\":\"a\",\"config\":{}}", {"expected value", 1, 1}},
        TextFault{"trailing_characters", "{\"name\":\"a\",\"config\":{}} \n x", {"trailing characters", 2, 2}},
        TextFault{"second_value", R"({"name":"a","config":{}}{})", {"trailing characters", 1, 25}},
        TextFault{"record_fault_before_trailing_garbage",
                  R"({"name":5} x)",
                  {"invalid type: integer `5`, expected a string", 1, 9}},
        TextFault{"empty_text", "", {"EOF while parsing a value", 1, 0}},
        TextFault{"white_space_only", " \n", {"EOF while parsing a value", 2, 0}},
        TextFault{"unclosed_object", R"({"name":"a")", {"EOF while parsing an object", 1, 11}},
        TextFault{"trailing_comma", R"({"name":"a","config":{},})", {"trailing comma", 1, 25}},
        TextFault{"malformed_skipped_member", R"({"x":[1,],"name":"a","config":{}})", {"trailing comma", 1, 9}},
        TextFault{"missing_colon", R"({"name" "a"})", {"expected `:`", 1, 9}},
        TextFault{"key_not_string", R"({name:"a"})", {"key must be a string", 1, 2}},
        TextFault{"single_quotes", R"({"name":'a'})", {"expected value", 1, 9}},
        TextFault{"bad_literal", R"({"name":"a","config":{"normalize":tru}})", {"expected ident", 1, 38}},
        TextFault{"leading_zero", R"({"name":"a","version":01,"config":{}})", {"expected `,` or `}`", 1, 24}},
        TextFault{"raw_control_character",
                  "{\"name\":\"a\tb\"}",
                  {"control character (\\u0000-\\u001F) found while parsing a string", 1, 11}},
        TextFault{"bad_escape", R"({"name":"a\qb"})", {"invalid escape", 1, 12}},
        TextFault{"lone_leading_surrogate", R"({"name":"\ud83dx"})", {"lone leading surrogate in hex escape", 1, 15}},
        TextFault{"lone_trailing_surrogate", R"({"name":"\ude00"})", {"lone trailing surrogate in hex escape", 1, 15}},
        TextFault{"invalid_utf8", "{\"name\":\"\xC3\x28\"}", {"invalid UTF-8 in string", 1, 10}},
        TextFault{"unterminated_string", R"({"name":"a)", {"EOF while parsing a string", 1, 10}},
        TextFault{"backslash_at_the_end", R"({"name":"a\)", {"EOF while parsing a string", 1, 11}},
        TextFault{"hex_digit_missing", R"({"name":"\u12x4"})", {"invalid escape", 1, 14}},
        TextFault{"hex_cut_by_the_end", R"({"name":"\u12)", {"EOF while parsing a string", 1, 13}},
        TextFault{"leading_surrogate_at_the_end",
                  R"({"name":"\ud83d)",
                  {"lone leading surrogate in hex escape", 1, 15}},
        TextFault{"leading_surrogate_then_not_trailing",
                  R"({"name":"\ud83d\u0041"})",
                  {"lone leading surrogate in hex escape", 1, 21}},
        TextFault{"trailing_surrogate_digit_missing", R"({"name":"\ud83d\ude0x"})", {"invalid escape", 1, 21}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Space, tab, carriage return and line feed are the four white space characters of JSON. All four
// stand on both sides here, so what follows the last brace must not be taken for trailing
// characters.
TEST(ConfigReadText, WhiteSpaceAroundTheProfileIsAllowed) {
  auto r = profile_from_json(" \t\r\n{\"name\":\"a\",\"config\":{}}\r\n\t ");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->name, "a");
}

// The text reader refuses a repeated name as a duplicate field. A parsed value cannot show the
// repeat, as the parser has already replaced "a" with "b" when the reader gets it. That is why
// duplicates are tested as faults of the text only.
TEST(ConfigReadText, ValueFamilyKeepsTheLastOfRepeatedNames) {
  auto r = profile_from_value(nlohmann::json::parse(R"({"name":"a","name":"b","config":{}})"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->name, "b");
}

// A text meets faults in its own order; a parsed value visits names byte-wise.
TEST(ConfigReadText, FirstFaultFollowsEachFamilysOrder) {
  // Both members are faulty. The text reader meets skipLines first, as written; the parsed object
  // is sorted by name, so hasHeader comes first there. A shared refused case should therefore not
  // have two faulty members in one object, or the families would answer differently.
  const std::string split = R"({"skipLines":-1,"hasHeader":5})";
  EXPECT_EQ(read_text(Target::Split, split).error(), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(read_parsed(Target::Split, split).error(), "invalid type: integer `5`, expected a boolean");
}

// Gives depth opening brackets, then as many closing ones: 2 gives "[[]]", an empty array inside
// another. The column of a given level's opening bracket is thus easy to compute.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ConfigReadText, SkippedMembersAreReadPastAtAnyDepth) {
  // One deep value stands under an unknown member of the profile and one under an unknown member
  // of the configuration, since each record skips its own. At a million levels, a skip that called
  // itself for each bracket would run out of stack. "name" comes after the first value, so finding
  // it shows that the skip ended at the right bracket.
  const std::string text =
      R"({"x":)" + nested_arrays(1'000'000) + R"(,"name":"a","config":{"y":)" + nested_arrays(1'000'000) + "}}";
  auto r = profile_from_json(text);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->name, "a");
}

TEST(ConfigReadText, DeepOrUnclosedNestingIsRefusedWithoutRecursion) {
  // A million brackets that are never closed. What the reader answers depends on where they stand,
  // as the three checks show.
  const std::string open(1'000'000, '[');
  // The first bracket opens a positional profile and the second stands where its name should be,
  // so the text is refused there, however much follows.
  EXPECT_EQ(profile_from_json(open).error().message, "invalid type: sequence, expected a string");
  // Under an unknown member the brackets are skipped without a depth limit, so the reader goes on
  // to the end of the text and reports the list left open.
  EXPECT_EQ(profile_from_json(R"({"x":)" + open).error().message, "EOF while parsing a list");
  // Inside a tagged record everything is held to the nesting limit.
  auto r = profile_from_json(R"({"name":"a","config":{"split":{"separator":{"kind":"tab","x":)" + open);
  // The tag may come last in a separator or mode, so its members cannot be judged as they are met.
  // The limit ends the reading long before the end of the text, hence this message and not the one
  // about an unclosed list.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
}

// The mode object stands at level 5 (profile, config, jsonRules, rule, mode), so
// 122 arrays below it reach level 127, the deepest allowed.
TEST(ConfigReadText, TaggedRecordNestingLimitIs127Levels) {
  const std::string head = R"({"name":"a","config":{"jsonRules":[{"path":"p","mode":{"type":"clear","x":)";
  // The tail closes the mode, the rule, the jsonRules list, the configuration and the profile, in
  // that order, so the text is complete and depth is the only thing that varies.
  auto text = [&](std::size_t depth) { return head + nested_arrays(depth) + "}}]}}"; };
  // The first array below the mode is at level 6, so array number n is at level 5 + n: 122 arrays
  // end at 127 and pass, and the 123rd would be at 128. Testing both sides of the limit catches a
  // count that is off by one.
  EXPECT_TRUE(profile_from_json(text(122)).ok());
  auto r = profile_from_json(text(123));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
  EXPECT_EQ(r.error().column, head.size() + 123);  // at the 128th level's opening bracket
}

// nlohmann's own copy and parse recurse, so the values are built by moves and
// kept to a depth that its code (not ours) survives.
nlohmann::json deep_value() {
  // Starts from an empty array and wraps it 5,000 times, which gives 5,001 levels. It grows from
  // the inside out, so each round handles only the outermost array and does not walk down the ones
  // already built.
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < 5'000; ++i) {
    nlohmann::json outer = nlohmann::json::array();
    // Moving hands over the inner array's storage. A copy would recurse through all the levels
    // built so far, and do so again in each round.
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  return deep;
}

TEST(ConfigReadValue, SkippedMembersOfAnyDepthAreNeverVisited) {
  // Only the shallow part is parsed from text. The deep values are added afterwards as
  // temporaries, which the assignments move into place, so the parser does not meet them.
  auto profile = nlohmann::json::parse(
      R"({"name":"a","config":{"split":{"separator":{"kind":"auto"}},"jsonRules":[{"path":"p","mode":{"type":"clear"}}]}})");
  profile["x"] = deep_value();
  // This member and the next are inside tagged records, where the text reader holds everything to
  // 127 levels. The value reader has no such limit for members it skips: the whole value is
  // already in memory, so the tag can be looked up without going through the others.
  profile["config"]["split"]["separator"]["y"] = deep_value();
  profile["config"]["jsonRules"][0]["mode"]["z"] = deep_value();
  // The profile is passed as it was built. Copying it first would recurse through the three deep
  // values, which is what their construction avoids.
  auto r = profile_from_value(profile);
  ASSERT_TRUE(r.ok()) << r.error();
  // The rule is counted to show that the record around the skipped member was read and kept, not
  // dropped along with it.
  EXPECT_EQ(r->config.json_rules.size(), 1u);
}

}  // namespace
}  // namespace velisk::config
