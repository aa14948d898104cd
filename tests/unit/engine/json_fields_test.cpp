#include "core/engine/json_fields.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace velisk::engine
