#include "platform/posix/parent_folder.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(ParentFolderTest, FolderHoldingTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b", "a"},  {"a/b/", "a"},    {"a//b", "a"}, {"a/b//", "a"}, {"/data/out.csv", "/data"},
      {"/x", "/"},   {"//x", "/"},     {"/", "/"},    {"//", "/"},    {"rel/dir/a b.é", "rel/dir"},
      {"x", "."},    {"x/", "."},      {"", "."},     {"./x", "."},   {"../x", ".."},
      {"a/..", "a"}, {"a/./b", "a/."},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(posix::parent_folder(path), folder) << path;
}

}  // namespace
}  // namespace velisk
