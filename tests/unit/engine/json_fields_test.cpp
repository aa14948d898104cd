#include "core/engine/json_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/json/path_table.h"
#include "unit/json/quoted.h"

namespace velisk::engine {
namespace {

using json::testing::J;

// The paths of the listing, in its order.
std::vector<std::string> listed_paths(std::string_view text) {
  auto fields = list_json_fields(text);
  if (!fields) return {"failed at " + std::to_string(fields.error())};
  std::vector<std::string> paths;
  for (const auto& f : fields->fields) fields->paths->append_path(paths.emplace_back(), f.path_id);
  return paths;
}

TEST(ListJsonFields, PathsInTheOrderFirstMet) {
  struct Case {
    std::string text;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {J("{'a':{'b':[1,{'c':true}]},'a':{'d':null}}"), {"a.b[]", "a.b[].c", "a.d"}},
      {J("{'a.b':1,'a':{'b':2},'a':{'b':{'c':3}},'a.b.c':4}"), {"a.b", "a.b.c"}},
      {J("{'a[]':1,'a':[2,[3]],'a[][]':4}"), {"a[]", "a[][]"}},
      {J("{'[]':1}[2]{'[]':{'x':3}}[{'x':4}]"), {"[]", "[].x"}},
      {J("{'':1,'x':{'':2,'y':{'':3}},'':{'z':4}}"), {"", "x.", "x.y.", "z"}},
      {J("[{'':[{'':5}]}]"), {"[].[]."}},
      {J("{'a\\u002eb':1,'a':{'b':2},'\\ud83d\\ude00':{'\\\\':[true]},'t\\tab':{'q\\\"':null}}"),
       {"a.b", "\U0001F600.\\[]", "t\tab.q\""}},
      {J("[{'id':1,'n':'x','g':{'lat':1}},{'n':'y','id':2,'g':{'lon':2,'lat':3}},{'z':0}]"),
       {"[].id", "[].n", "[].g.lat", "[].g.lon", "[].z"}},
      {J("{'aaaaaaaaaaaa':[{'bbbbbbbbbbbb':[{'cccccccccccc':[1]}]}]}"),
       {"aaaaaaaaaaaa[].bbbbbbbbbbbb[].cccccccccccc[]"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed_paths(c.text), c.paths) << c.text;
}

// A listing held to a few fields: which it keeps, their counts, and whether it says the
// text holds more. With one field allowed, the table of paths takes five texts.
TEST(ListJsonFields, ABoundedListingSaysWhatItLeftOut) {
  struct Case {
    std::string text;
    std::size_t max_fields;
    std::vector<std::pair<std::string, std::uint64_t>> fields;  // path, count
    bool truncated;
  };
  const Case cases[] = {
      {J("{'a':1,'b':2,'c':3}"), 3, {{"a", 1}, {"b", 1}, {"c", 1}}, false},
      {J("{'a':1,'b':2,'c':3}"), 2, {{"a", 1}, {"b", 1}}, true},
      // The listed paths are counted to the end of the text.
      {J("[{'a':1,'b':2},{'a':3,'c':4},{'a':5,'d':6}]"), 2, {{"[].a", 3}, {"[].b", 1}}, true},
      // Containers take no place in the listing.
      {J("{'x':{'y':{'z':1}},'w':[2]}"), 2, {{"x.y.z", 1}, {"w[]", 1}}, false},
      // Once the table is full a new key still finds a text it holds...
      {J("{'a':{'b':1},'c':{},'d':{},'e':{},'a.b':2}"), 1, {{"a.b", 2}}, false},
      // ...but not one reached through a text it could not take in: that count is a lower bound.
      {J("{'a.b':1,'c':{},'d':{},'e':{},'f':{},'a':{'b':2}}"), 1, {{"a.b", 1}}, true},
      {J("{'c':{},'d':{},'e':{},'f':{},'g':{},'a':1}"), 1, {}, true},
  };
  for (const auto& c : cases) {
    const auto listed = list_json_fields(c.text, c.max_fields);
    ASSERT_TRUE(listed.ok()) << c.text;
    std::vector<std::pair<std::string, std::uint64_t>> fields;
    for (const auto& f : listed->fields) {
      auto& [path, count] = fields.emplace_back();
      listed->paths->append_path(path, f.path_id);
      count = f.count;
    }
    EXPECT_EQ(fields, c.fields) << c.text;
    EXPECT_EQ(listed->truncated, c.truncated) << c.text;
  }
}

// What a listing says of each field, its path as text.
std::vector<std::string> described(const JsonFields& listed) {
  std::vector<std::string> out;
  for (const auto& f : listed.fields) {
    std::string& line = out.emplace_back();
    listed.paths->append_path(line, f.path_id);
    line += " " + std::to_string(f.count) + " " + std::to_string(static_cast<int>(f.kind)) + (f.mac ? " mac" : "") +
            (f.ip ? " ip" : "");
    for (const auto& sample : f.samples) line += " |" + sample;
  }
  out.push_back(listed.truncated ? "truncated" : "whole");
  return out;
}

// From the index a document kept, the listing is the one its scan gives, at
// every bound, within the table's limits or past them.
TEST(ListJsonFields, TheKeptIndexListsWhatTheScanLists) {
  const std::string texts[] = {
      J("[{'id':1,'ip':'10.0.0.1','mac':'00:1A:2B:3C:4D:5E'},{'id':2,'ip':'10.0.0.2','n':null}]"),
      J("{'a.b':1,'c':{},'d':{},'e':{},'f':{},'a':{'b':2}}"),
      J("{'a':{'b':[1,{'c':true}]},'a':{'d':null}}"),
      J("{'c':{},'d':{},'e':{},'f':{},'g':{},'a':1}"),
      J("{'t\\tab':{'q\\\"':'x'},'':[]}"),
  };
  for (const std::string& text : texts) {
    json::JsonValueIndex index;
    ASSERT_TRUE(json::index_json(text, index).ok()) << text;
    for (const std::size_t max_fields : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kFieldListLimit}) {
      const auto scanned = list_json_fields(text, max_fields);
      ASSERT_TRUE(scanned.ok()) << text;
      EXPECT_EQ(described(list_json_fields(text, index, max_fields)), described(*scanned)) << text << " " << max_fields;
    }
  }
}

// Past the bound no key of the text is kept: the table stays the size of the listing.
TEST(ListJsonFields, TheTableOfPathsStaysBoundedWhateverTheKeys) {
  std::string text = "{";
  for (int i = 0; i < 100000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[" + std::to_string(i) + "]";
  text += "}";
  const auto listed = list_json_fields(text, 10);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->fields.size(), 10u);
  EXPECT_TRUE(listed->truncated);
  EXPECT_LE(listed->paths->path_count(), 41u);
  EXPECT_LT(listed->paths->footprint(), std::size_t{64} << 10);
  const auto whole = list_json_fields(text, 100000);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->fields.size(), 100000u);
  EXPECT_FALSE(whole->truncated);
  EXPECT_GT(whole->paths->footprint(), 100 * listed->paths->footprint());
}

}  // namespace
}  // namespace velisk::engine
