// The files a drop names: local file URLs only, by the dialogs' rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gtk/dropped_paths.h"

namespace velisk::gtk {
namespace {

TEST(DroppedPaths, OnlyFileUrlsOfThisMachineBecomePaths) {
  const char* const uris[] = {
      "file:///home/u/donn%C3%A9es%20clients.csv",
      "file://fileserver.example/etc/passwd",
      "file://localhost/tmp/b.txt",
      "FILE:///tmp/c.txt",
      "https://example.invalid/c.csv",
      "file:///tmp/x%00y",
      "file:relative.csv",
      nullptr,
  };
  const std::vector<std::string> expected = {
      "/home/u/donn\xC3\xA9"
      "es clients.csv",
      "/tmp/b.txt", "/tmp/c.txt"};
  EXPECT_EQ(dropped_paths(uris), expected);
  EXPECT_TRUE(dropped_paths(nullptr).empty());
}

}  // namespace
}  // namespace velisk::gtk
