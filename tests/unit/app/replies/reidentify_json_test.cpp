#include "app/replies/reidentify_json.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk::replies {
namespace {

TEST(ReidentifyJson, WritesCompactJsonInMemberOrder) {
  struct Case {
    reid::ReidentifyResult result;
    std::string written;
  };
  const Case cases[] = {
      {{"a \"b\" <c>", 2, {"CLIENT_9"}, {{"client 1", "CLIENT_1"}}, {{"ABC", "Paul"}}},
       R"({"text":"a \"b\" <c>","replaced":2,"unknown":["CLIENT_9"],)"
       R"("near":[{"found":"client 1","expected":"CLIENT_1"}],)"
       R"("ambiguous":[{"replacement":"ABC","original":"Paul"}]})"},
      {{}, R"({"text":"","replaced":0,"unknown":[],"near":[],"ambiguous":[]})"},
  };
  for (const auto& c : cases) {
    std::string out = "[";  // written after what the buffer holds already
    write_reidentify_result(out, c.result);
    EXPECT_EQ(out, "[" + c.written) << c.written;
  }
}

}  // namespace
}  // namespace velisk::replies
