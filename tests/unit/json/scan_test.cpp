/*
 * Checks the JSON scanner, which walks a text once and records its scalars, objects, keys and
 * field paths as byte offsets and numbers. scan_json gives a JsonScan or the byte position of the
 * first fault, and check_json must agree on both outcomes without keeping anything. Scalars point
 * to their owning object and member by index and to their path by number, and scan.path turns that
 * number back into text. Parameterized tables cover faults, path texts and path numbers; the
 * single tests cover limits, reuse, copies and memory.
 */
#include "core/json/scan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "quoted.h"

namespace velisk::json {
namespace {

using testing::J;

// Uses at(), so a wrong item index throws and fails the test instead of reading past the end.
std::string path_of(const JsonScan& scan, std::size_t item) { return scan.path(scan.items.at(item).path_id); }

// Copies an object's member list into a vector so that it can be compared with a literal. Objects
// are numbered in the order in which they open, the outer before the inner.
std::vector<JsonMember> members(const JsonScan& scan, std::size_t object) {
  const auto m = scan.objects[object];
  return {m.begin(), m.end()};
}

struct FailCase {
  std::string name;
  std::string text;
  // Byte offset from the start of the text; a text that breaks off early is reported at its
  // length.
  std::uint64_t position;
};

// gtest prints a parameter through this operator, so a failing case shows its name and not a text
// of up to a million brackets.
std::ostream& operator<<(std::ostream& os, const FailCase& c) { return os << c.name; }

class JsonScanFailure : public ::testing::TestWithParam<FailCase> {};

// Both functions get the same text, so a rule changed in one and not in the other shows up here.
TEST_P(JsonScanFailure, FailsAtTheFirstFault) {
  const auto r = scan_json(GetParam().text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), GetParam().position);
  // The check that keeps nothing fails at the same byte.
  const auto checked = check_json(GetParam().text);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), GetParam().position);
}

// A bad literal is reported at its first letter and a bad key at its opening quote, but a string
// or key that never closes at the end of the text. In {"a":0x12} the number ends after 0, so the
// fault is the x at byte 6. Scalars at the top level are refused, and a text of white space alone
// fails at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonScanFailure,
    ::testing::Values(
        FailCase{"Empty", "", 0}, FailCase{"OnlyWhiteSpace", " \r\n\t ", 0},
        FailCase{"NoBreakSpaceIsNotJsonWhiteSpace", "\u00A0{}", 0}, FailCase{"Letter", "x", 0},
        FailCase{"TopLevelNumber", "42", 0}, FailCase{"TopLevelString", J("'x'"), 0},
        FailCase{"TopLevelAfterSpaces", "  true", 2}, FailCase{"CommaBeforeBrace", J("{'a':1,}"), 7},
        FailCase{"CommaBeforeBracket", "[1,]", 3}, FailCase{"MissingColon", J("{'a' 1}"), 5},
        FailCase{"BadLiteral", J("{'a':tru}"), 5}, FailCase{"NumberKey", "{1:2}", 1},
        FailCase{"UnclosedString", J("{'a':'x"), 7}, FailCase{"UnclosedAfterBackslash", J("{'a':'x\\"), 8},
        FailCase{"HexNumber", J("{'a':0x12}"), 6}, FailCase{"LiteralFollowedByLetter", "[truex]", 5},
        FailCase{"JunkAfterValue", "[1,2]x", 5}, FailCase{"MissingComma", "[1 2]", 3},
        FailCase{"UnclosedObject", J("{'a':1"), 6}, FailCase{"UnclosedArray", "[", 1}, FailCase{"LoneBrace", "{", 1},
        FailCase{"KeyAtEnd", J("{'a'"), 4}, FailCase{"UnclosedKey", J("{'ab"), 4},
        FailCase{"MissingValue", J("{'a':}"), 5}, FailCase{"ClosingBracketFirst", "]", 0},
        FailCase{"ExtraClosingBracket", "[1]]", 3}, FailCase{"SecondValueUnclosed", J("{'a':1}{"), 8},
        FailCase{"LeadingComma", "[,1]", 1}, FailCase{"MembersWithoutComma", J("{'a':1 'b':2}"), 7},
        FailCase{"WrongCloser", "[1}", 2}, FailCase{"ObjectClosedByBracket", J("{'a':1]"), 6},
        FailCase{"KeyBadEscape", J("{'\\x':1}"), 1}, FailCase{"KeyLoneHighSurrogate", J("{'\\ud800':1}"), 1},
        FailCase{"KeyLoneLowSurrogate", J("{'\\udc00':1}"), 1},
        FailCase{"KeyHighThenNotLow", J("{'\\ud800\\u0041':1}"), 1}, FailCase{"KeyShortHex", J("{'\\u12':1}"), 1},
        FailCase{"KeyRawTab", J("{'a\tb':1}"), 1}, FailCase{"SecondKeyBad", J("{'a':1,'b\n':2}"), 7},
        FailCase{"NullMisspelt", "[nul]", 1}, FailCase{"ColonAsValue", J("{'a'::1}"), 5},
        FailCase{"ExtraClosingBrace", J("{'a':1}}"), 7}, FailCase{"TooDeep", std::string(513, '['), 512},
        FailCase{"TooDeepObjects",
                 [] {
                   std::string s;
                   // Each opening takes five bytes, so the 513th brace, the first one too deep,
                   // stands at byte 512 * 5 = 2560.
                   for (int i = 0; i < 513; ++i) s += J("{'a':");
                   return s;
                 }(),
                 512 * 5},
        FailCase{"MillionBrackets", std::string(1000000, '['), 512}));

// Containers are not items themselves. An empty object still gets an entry with no members, while
// an empty array leaves no trace in items or objects.
TEST(JsonScan, EmptyContainers) {
  auto r = scan_json("[]");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->items.empty());
  EXPECT_TRUE(r->objects.empty());

  r = scan_json("{}");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->objects.size(), 1u);
  EXPECT_TRUE(r->objects[0].empty());
  EXPECT_TRUE(r->items.empty());
  EXPECT_TRUE(r->keys.empty());

  r = scan_json(" [ [ ] , { } ] ");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->objects.size(), 1u);
}

TEST(JsonScan, ArrayElementsShareOnePath) {
  const auto r = scan_json("[1,2]");
  ASSERT_TRUE(r.ok());
  // Array elements have no owner, as they are not members of an object, and both share path number
  // 0 because a path does not hold the element's index.
  const std::vector<JsonItem> expected = {{std::nullopt, 0, 1, 2, JsonKind::Number},
                                          {std::nullopt, 0, 3, 4, JsonKind::Number}};
  EXPECT_EQ(r->items, expected);
  EXPECT_EQ(r->path(0), "[]");
}

TEST(JsonScan, SeveralTopLevelValues) {
  for (const std::string& text : {J("{'a':1}{'a':2}"), J("{'a':1}\n{'a':2}\n")}) {
    const auto r = scan_json(text);
    ASSERT_TRUE(r.ok()) << text;
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(path_of(*r, 0), "a");
    EXPECT_EQ(path_of(*r, 1), "a");
    EXPECT_EQ(r->objects.size(), 2u);
    // Object numbers run on across top-level values, so the second value's object is 1, while
    // member indexes start again at 0 in each object.
    EXPECT_EQ(r->items[1].owner, (JsonOwner{1, 0}));
  }
}

TEST(JsonScan, NestedObjectRecordsMembers) {
  const std::string text = J("{'a':{'b':2}}");
  const auto r = scan_json(text);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->items.size(), 1u);
  // The path number is taken from the result itself, so this test fixes the spans, the owner and
  // the kind but not the numbering.
  const std::vector<JsonItem> items = {{JsonOwner{1, 0}, r->items[0].path_id, 10, 11, JsonKind::Number}};
  EXPECT_EQ(r->items, items);
  EXPECT_EQ(path_of(*r, 0), "a.b");
  ASSERT_EQ(r->objects.size(), 2u);
  // A member runs from its key's opening quote to just after its value. The outer one ends at 12,
  // after the inner closing brace at byte 11, and the inner one ends at 11, after the 2.
  EXPECT_EQ(members(*r, 0), (std::vector<JsonMember>{{1, 12}}));
  EXPECT_EQ(members(*r, 1), (std::vector<JsonMember>{{6, 11}}));
  EXPECT_EQ(r->keys, (std::vector<JsonKeySpan>{{1, 4}, {6, 9}}));
}

TEST(JsonScan, EveryKindWithSpansAndOwners) {
  // J turns the ' after the backslash into a quotation mark as well, so the first value holds an
  // escaped quote that must not end the string.
  const std::string text = J("{'s':'x\\'y', 'n':-1.5e3, 't':true, 'f':false, 'z':null, 'l':['q', {'k':0}]}");
  const auto r = scan_json(text);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->items.size(), 7u);
  auto span = [&](const JsonItem& i) { return text.substr(i.start, i.end - i.start); };
  EXPECT_EQ(span(r->items[0]), "\"x\\\"y\"");
  EXPECT_EQ(r->items[0].kind, JsonKind::String);
  EXPECT_EQ(span(r->items[1]), "-1.5e3");
  EXPECT_EQ(r->items[1].kind, JsonKind::Number);
  EXPECT_EQ(span(r->items[2]), "true");
  EXPECT_EQ(r->items[2].kind, JsonKind::Boolean);
  EXPECT_EQ(span(r->items[3]), "false");
  EXPECT_EQ(r->items[4].kind, JsonKind::Null);
  EXPECT_EQ(r->items[4].owner, (JsonOwner{0, 4}));
  EXPECT_EQ(path_of(*r, 5), "l[]");
  // "q" lies directly in the array and has no owner, while the 0 after it belongs to the object
  // inside that array.
  EXPECT_FALSE(r->items[5].owner);
  EXPECT_EQ(path_of(*r, 6), "l[].k");
  EXPECT_EQ(r->items[6].owner, (JsonOwner{1, 0}));
  ASSERT_EQ(r->objects[0].size(), 6u);
  EXPECT_EQ(r->objects[0][5].value_end, text.size() - 1);  // just after the array
  // Six keys in the outer object and one in the inner.
  EXPECT_EQ(r->keys.size(), 7u);
}

struct PathCase {
  std::string text;
  // One path for each scalar, in text order; the containers on the way do not appear.
  std::vector<std::string> paths;
};

class JsonScanPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(JsonScanPaths, BuildsFieldPaths) {
  const auto r = scan_json(GetParam().text);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(check_json(GetParam().text).ok());
  std::vector<std::string> paths;
  for (const auto& i : r->items) paths.push_back(r->path(i.path_id));
  EXPECT_EQ(paths, GetParam().paths);
}

// Keys are decoded and checked, values are not: a lone surrogate or a raw control character passes
// in a string value but is refused in a key, and 1.2.3 passes as a number. An empty key at the top
// gives an empty path, and repeated keys are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonScanPaths,
    ::testing::Values(PathCase{J("{'a':{'b':[1,{'c':true}]}}"), {"a.b[]", "a.b[].c"}},
                      PathCase{J("[{'x':null}]"), {"[].x"}}, PathCase{J("[[1,[2]],3]"), {"[][]", "[][][]", "[]"}},
                      PathCase{J("{'a\\u00e9':1}"), {"a\u00E9"}}, PathCase{J("{'\\u0000':1}"), {std::string(1, '\0')}},
                      PathCase{J("{'\\ud83d\\ude00':1, '\\\"\\\\\\/\\b\\f\\n\\r\\t':2}"),
                               {"\U0001F600", "\"\\/\b\f\n\r\t"}},
                      PathCase{J("{'a.b':1,'a':{'b':2},'a':3}"), {"a.b", "a.b", "a"}},
                      PathCase{J("{'a':{'b':1},'c':2,'d':[{'e':{'f':[3]}},4]}"), {"a.b", "c", "d[].e.f[]", "d[]"}},
                      PathCase{J("['a\tb', 'raw \x01 control', '\\ud800']"), {"[]", "[]", "[]"}},
                      PathCase{J("{'a':1.2.3,'b':-,'c':1-2}"), {"a", "b", "c"}},
                      PathCase{J("['\\\\', 'x']"), {"[]", "[]"}}, PathCase{J("{'':1}"), {""}}));

TEST(JsonScan, NestingLimitIsInclusive) {
  const std::string text = std::string(512, '[') + std::string(512, ']');
  EXPECT_TRUE(scan_json(text).ok());
  std::string objects;
  // 511 objects and the array inside them make exactly 512 levels, so both kinds of container
  // count towards one limit.
  for (int i = 0; i < 511; ++i) objects += J("{'k':");
  objects += "[1]" + std::string(511, '}');
  const auto r = scan_json(objects);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->objects.size(), 511u);
  EXPECT_EQ(r->items.at(0).owner, std::nullopt);
}

TEST(JsonScan, DeepRefusalLeavesNothing) {
  // A million open brackets after a valid value: the failure is the only answer.
  const std::string text = "[1]" + std::string(1000000, '[');
  const auto r = scan_json(text);
  ASSERT_FALSE(r.ok());
  // Closing the first array brings the depth back to zero. The count then starts afresh at byte 3,
  // and the 513th bracket of the run is the first refused.
  EXPECT_EQ(r.error(), 3u + 512u);
}

TEST(JsonScan, MembersOfInterleavedObjects) {
  // The outer object's members surround the inner object's: each keeps its own list.
  const std::string text = J("[{'a':1,'b':{'c':2,'d':3},'e':4},{},{'f':5}]");
  const auto r = scan_json(text);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->objects.size(), 4u);
  const auto outer = members(*r, 0);
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(text.substr(outer[1].key_start, outer[1].value_end - outer[1].key_start), J("'b':{'c':2,'d':3}"));
  EXPECT_EQ(members(*r, 1).size(), 2u);
  EXPECT_TRUE(r->objects[2].empty());
  EXPECT_EQ(members(*r, 3).size(), 1u);
  // "e" is member 2 of the outer object although the members of the inner object were met between
  // "b" and "e".
  EXPECT_EQ(r->items[3].owner, (JsonOwner{0, 2}));
  ASSERT_EQ(r->items.size(), 5u);
  EXPECT_EQ(r->items[4].owner, (JsonOwner{3, 0}));
}

// The number belongs to the path's text, not to the place in the tree: the key "a.b" and the
// member b of a share one, and so do the same fields of two top-level values.
TEST(JsonScan, PathNumbersFollowThePathText) {
  const auto r = scan_json(J("{'a.b':1,'a':{'b':2,'c':3}}{'a':{'c':4}}"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->items.size(), 4u);
  EXPECT_EQ(r->items[0].path_id, r->items[1].path_id);  // same text, reached two ways
  EXPECT_EQ(r->items[2].path_id, r->items[3].path_id);
  EXPECT_NE(r->items[0].path_id, r->items[2].path_id);
  const char* const texts[] = {"a.b", "a.b", "a.c", "a.c"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(path_of(*r, i), texts[i]);
}

TEST(JsonScan, CopiesKeepTheirPaths) {
  JsonScan copy;
  {
    auto r = scan_json(J("{'name':[{'deep':'x'}]}"));
    ASSERT_TRUE(r.ok());
    copy = *r;
  }
  ASSERT_EQ(copy.items.size(), 1u);
  EXPECT_EQ(path_of(copy, 0), "name[].deep");
}

TEST(JsonScan, ManyDistinctKeysInOnePlace) {
  // Past a few keys the lookup of a member's path goes through an index; the order of the
  // keys then changes from object to object.
  std::string text;
  for (int round = 0; round < 3; ++round) {
    text += "{";
    for (int k = 0; k < 200; ++k) {
      // 7 and 200 have no common factor, so k * 7 % 200 still visits each key once, in a scattered
      // order. Round 1 counts down, and round 2 shifts the scattered order by two.
      const int key = round == 1 ? 199 - k : (k * 7 + round) % 200;
      if (k != 0) text += ",";
      text += "\"k" + std::to_string(key) + "\":" + std::to_string(key);
    }
    text += "}";
  }
  const auto r = scan_json(text);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->items.size(), 600u);
  for (const auto& item : r->items) {
    const auto value = text.substr(item.start, item.end - item.start);
    // Each key is "k" followed by its own value, so the scalar's text tells which path it must
    // have, whatever the order of the keys.
    EXPECT_EQ(r->path(item.path_id), "k" + value);
  }
}

// One JsonScan passed to several scans must hold nothing from an earlier one, neither items nor
// objects, keys or paths.
TEST(JsonScan, ReusedResultHoldsOnlyTheLastScan) {
  JsonScan scan;
  ASSERT_TRUE(scan_json(J("{'a':[1,2,{'b':3}]}"), scan).ok());
  ASSERT_EQ(scan.items.size(), 3u);
  ASSERT_TRUE(scan_json(J("[{'c':4}]"), scan).ok());
  ASSERT_EQ(scan.items.size(), 1u);
  EXPECT_EQ(path_of(scan, 0), "[].c");
  EXPECT_EQ(scan.objects.size(), 1u);
  EXPECT_EQ(scan.keys.size(), 1u);
  EXPECT_EQ(scan.path(scan.items[0].path_id), "[].c");

  const auto failed = scan_json("[1,", scan);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), 3u);
  // A failed scan empties the result too, including the 1 that was read before the fault at byte
  // 3.
  EXPECT_TRUE(scan.items.empty());
  EXPECT_EQ(scan.path_count(), 0u);
}

struct PathNumbersCase {
  std::string text;
  std::vector<std::string> paths;  // by path number, containers' paths included
  // The path number of each scalar, in text order.
  std::vector<std::uint32_t> item_paths;
};

class JsonScanPathNumbers : public ::testing::TestWithParam<PathNumbersCase> {};

// Path numbers run from 0 without gaps up to path_count, so the loop sees every path, including
// those of containers that hold no scalar directly.
TEST_P(JsonScanPathNumbers, NumbersEachDistinctPathOnceInTheOrderMet) {
  const auto r = scan_json(GetParam().text);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(check_json(GetParam().text).ok());
  std::vector<std::string> paths;
  for (std::uint32_t id = 0; id < r->path_count(); ++id) paths.emplace_back(r->path(id));
  EXPECT_EQ(paths, GetParam().paths);
  std::vector<std::uint32_t> ids;
  for (const auto& item : r->items) ids.push_back(item.path_id);
  EXPECT_EQ(ids, GetParam().item_paths);
}

// Six levels, each an object with a twelve-letter key whose value is an array. Each level adds two
// paths, the key's and its elements', so there are twelve and the single scalar has number 11.
std::string deep_arrays_of_objects() {
  std::string s;
  for (int i = 0; i < 6; ++i) s += "{'" + std::string(12, static_cast<char>('a' + i)) + "':[";
  s += "1";
  for (int i = 0; i < 6; ++i) s += "]}";
  return J(s);
}

// In {"a[]":1,"a":[2,[3]],"a[][]":4} the key "a[]" takes 0 and the container "a" takes 1. The 2
// reads as "a[]" and gets 0 again, the 3 brings in "a[][]" as 2, and the last key reuses that. A
// key under an empty path gets no dot in front, but an empty key under "x" gives "x.". Bytes that
// are not valid UTF-8 are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonScanPathNumbers,
    ::testing::Values(
        PathNumbersCase{J("{'a':{'b':[1,{'c':true}]},'a':{'d':null}}"),
                        {"a", "a.b", "a.b[]", "a.b[].c", "a.d"},
                        {2, 3, 4}},
        PathNumbersCase{J("{'a.b':1,'a':{'b':2},'a':{'b':{'c':3}},'a.b.c':4}"), {"a.b", "a", "a.b.c"}, {0, 0, 2, 2}},
        PathNumbersCase{J("{'a[]':1,'a':[2,[3]],'a[][]':4}"), {"a[]", "a", "a[][]"}, {0, 0, 2, 2}},
        PathNumbersCase{J("{'[]':1}[2]{'[]':{'x':3}}[{'x':4}]"), {"[]", "[].x"}, {0, 0, 1, 1}},
        PathNumbersCase{J("{'':1,'x':{'':2,'y':{'':3}},'':{'z':4}}"),
                        {"", "x", "x.", "x.y", "x.y.", "z"},
                        {0, 2, 4, 5}},
        PathNumbersCase{J("[{'':[{'':5}]}]"), {"[]", "[].", "[].[]", "[].[]."}, {3}},
        PathNumbersCase{J("{'a\\u002eb':1,'a':{'b':2},'\\ud83d\\ude00':{'\\\\':[true]},'t\\tab':{'q\\\"':null}}"),
                        {"a.b", "a", "\U0001F600", "\U0001F600.\\", "\U0001F600.\\[]", "t\tab", "t\tab.q\""},
                        {0, 0, 4, 6}},
        PathNumbersCase{J("[{'id':1,'n':'x','g':{'lat':1}},{'n':'y','id':2,'g':{'lon':2,'lat':3}},{'z':0}]"),
                        {"[]", "[].id", "[].n", "[].g", "[].g.lat", "[].g.lon", "[].z"},
                        {1, 2, 4, 2, 1, 5, 4, 6}},
        PathNumbersCase{deep_arrays_of_objects(),
                        {"aaaaaaaaaaaa", "aaaaaaaaaaaa[]", "aaaaaaaaaaaa[].bbbbbbbbbbbb",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[]", "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[]",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[].dddddddddddd",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[].dddddddddddd[]",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[].dddddddddddd[].eeeeeeeeeeee",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[].dddddddddddd[].eeeeeeeeeeee[]",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[].dddddddddddd[].eeeeeeeeeeee[].ffffffffffff",
                         "aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[].dddddddddddd[].eeeeeeeeeeee[].ffffffffffff[]"},
                        {11}},
        PathNumbersCase{J("{'\xFF':1,'\xC3\xA9':{'\xC3':2},'\xC3\xA9.\xC3':3}"),
                        {"\xFF", "\xC3\xA9", "\xC3\xA9.\xC3"},
                        {0, 2, 2}}));

TEST(JsonScan, EqualTextsShareANumberHoweverReached) {
  // Keys that read like deeper paths, at every depth up to three, each level an object
  // or an array of one: every scalar's path must read as the rule gives it, and two
  // paths share a number exactly when their texts are equal.
  const std::string keys[] = {"a", "a.", ".a", "a.a", "", "[]", "a[]"};
  std::string text;
  std::vector<std::string> expected;
  // The rule the scanner has to match: no dot after an empty path, so an empty key at the top
  // leaves no mark on the keys below it.
  auto join = [](const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; };
  for (const auto& k1 : keys) {
    for (const auto& k2 : keys) {
      for (const auto& k3 : keys) {
        // Bit n of arrays puts the value at level n into an array. Seven keys at three levels with
        // eight patterns give 2,744 values in one text.
        for (int arrays = 0; arrays < 8; ++arrays) {
          std::string piece = "1";
          std::string path;
          const std::string* chain[] = {&k1, &k2, &k3};
          for (int level = 0; level < 3; ++level)
            path = join(path, *chain[level]) + ((arrays >> level & 1) ? "[]" : "");
          // The piece is built from the inside out, while the path is joined from the outside in.
          // With arrays at 1 only the outermost value is wrapped, giving k1[] first and then k2
          // and k3 below it.
          for (int level = 2; level >= 0; --level) {
            if (arrays >> level & 1) piece = "[" + piece + "]";
            piece = "{\"" + *chain[level] + "\":" + piece + "}";
          }
          text += piece;
          expected.push_back(path);
        }
      }
    }
  }
  const auto r = scan_json(text);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->items.size(), expected.size());
  std::map<std::string, std::uint32_t> number_of_text;
  std::set<std::uint32_t> numbers;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(path_of(*r, i), expected[i]);
    // emplace keeps the first number stored for a text, so a later scalar with an equal path is
    // compared with that one. "a" above "a.a" and "a.a" above "a" are one such pair.
    const auto [at, fresh] = number_of_text.emplace(expected[i], r->items[i].path_id);
    EXPECT_EQ(at->second, r->items[i].path_id) << expected[i];
    if (fresh) {
      // Covers the other direction: a text met for the first time must bring a number no other
      // text has, or two different paths could share one unnoticed.
      EXPECT_TRUE(numbers.insert(r->items[i].path_id).second) << expected[i];
    }
  }
}

TEST(JsonScan, DeepLongKeysKeepThePathsSmall) {
  // Each level's path holds every key above it: stored whole, 512 levels of 2,000-byte
  // keys would take hundreds of megabytes for a text of one.
  const std::string key(2000, 'k');
  std::string text;
  for (int i = 0; i < 512; ++i) text += "{\"" + key + "\":";
  text += "1" + std::string(512, '}');
  const auto r = scan_json(text);
  ASSERT_TRUE(r.ok());
  // The text is about one megabyte, 2,004 bytes for each level's opening, so this allows roughly
  // two for the paths.
  EXPECT_LT(r->path_footprint(), 2 * text.size());
  ASSERT_EQ(r->items.size(), 1u);
  const std::string path(r->path(r->items[0].path_id));
  // 512 keys of 2,000 bytes and the 511 dots between them.
  EXPECT_EQ(path.size(), 512u * 2001u - 1u);
  EXPECT_EQ(path.substr(0, 2001), key + ".");
  EXPECT_EQ(path.substr(path.size() - 2001), "." + key);
}

// The key is passed with its quotation marks. Without them, or with a lone surrogate, there is no
// value.
TEST(JsonScan, DecodesKeys) {
  EXPECT_EQ(decode_json_key(J("'a\\u00e9'")), std::optional<std::string>("a\u00E9"));
  EXPECT_EQ(decode_json_key(J("'\\ud800'")), std::nullopt);
  EXPECT_EQ(decode_json_key("x"), std::nullopt);
}

}  // namespace
}  // namespace velisk::json
