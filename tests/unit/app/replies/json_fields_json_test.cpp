/*
 * Runs JSON texts through the field listing and then the writer, and compares the whole reply, so
 * member order and escaping count as well as values.
 */
#include "app/replies/json_fields_json.h"

#include <gtest/gtest.h>

#include <string>

#include "unit/json/quoted.h"

namespace velisk::replies {
namespace {

using json::testing::J;

TEST(JsonFieldsJson, EveryFieldWithItsMembersInOrder) {
  struct Case {
    std::string text;
    std::size_t max_fields;
    std::string written;
  };
  // Array elements share one path ending in "[]": the two elements of "b" give a single field with
  // count 2. Its kind is "num" although the second element is a string. A null is counted but
  // leaves no sample. With room for one field, the second key is dropped and truncated becomes
  // true.
  const Case cases[] = {
      {J("{'a':{'b':[1,'x']},'c':null,'d':[true]}"), engine::kFieldListLimit,
       J("{'fields':[{'path':'a.b[]','count':2,'kind':'num','samples':['1','x'],'mac':false,'ip':false},"
         "{'path':'c','count':1,'kind':'null','samples':[],'mac':false,'ip':false},"
         "{'path':'d[]','count':1,'kind':'bool','samples':['true'],'mac':false,'ip':false}],'truncated':false}")},
      {J("{'t\\tq\\\"':'00:11:22:33:44:55'}"), engine::kFieldListLimit,
       J("{'fields':[{'path':'t\\tq\\\"','count':1,'kind':'str','samples':['00:11:22:33:44:55'],'mac':true,'ip':false}],"
         "'truncated':false}")},
      {J("{'a':1,'b':2}"), 1,
       J("{'fields':[{'path':'a','count':1,'kind':'num','samples':['1'],'mac':false,'ip':false}],'truncated':true}")},
      {"[]", engine::kFieldListLimit, J("{'fields':[],'truncated':false}")},
  };
  for (const auto& c : cases) {
    const auto fields = engine::list_json_fields(c.text, c.max_fields);
    // Must stop the test on failure, since the fields are dereferenced below.
    ASSERT_TRUE(fields.ok()) << c.text;
    std::string out;
    write_json_fields(out, *fields);
    EXPECT_EQ(out, c.written) << c.text;
  }
}

}  // namespace
}  // namespace velisk::replies
