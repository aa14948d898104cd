/*
 * Checks the exact JSON written for a restored text, member order, escaping and spacing included.
 */
#include "app/replies/reidentify_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velisk::replies {
namespace {

TEST(ReidentifyJson, WritesCompactJsonInMemberOrder) {
  struct Case {
    std::uint32_t id;
    reid::ReidentifyResult result;
    std::string written;
  };
  // The second case takes the largest 32-bit id, which must come out unsigned, and a default
  // result, whose lists are written as [] and not left out.
  const Case cases[] = {
      {7,
       {"a \"b\" <c>", 2, {"CLIENT_9"}, {{"client 1", "CLIENT_1"}}, {{"ABC", "Paul"}}},
       R"({"restoredId":7,"text":"a \"b\" <c>","replaced":2,"unknown":["CLIENT_9"],)"
       R"("near":[{"found":"client 1","expected":"CLIENT_1"}],)"
       R"("ambiguous":[{"replacement":"ABC","original":"Paul"}]})"},
      {4294967295u, {}, R"({"restoredId":4294967295,"text":"","replaced":0,"unknown":[],"near":[],"ambiguous":[]})"},
  };
  for (const auto& c : cases) {
    std::string out = "[";  // written after what the buffer holds already
    write_reidentify_result(out, c.id, c.result);
    EXPECT_EQ(out, "[" + c.written) << c.id;
  }
}

}  // namespace
}  // namespace velisk::replies
