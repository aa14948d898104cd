#include "platform/posix/fd_io.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/unique_fd.h"

namespace velisk {
namespace {

TEST(FdIoTest, TransferGoesOnAfterInterruptionsAndShortCounts) {
  struct Case {
    std::size_t size;
    std::vector<int> returns;          // a negative value fails with that errno
    std::vector<std::size_t> offsets;  // where each call was asked to go on
    std::size_t done;
    int error;
  };
  const Case cases[] = {
      {5, {5}, {0}, 5, 0},
      {5, {-EINTR, 2, -EINTR, 3}, {0, 0, 2, 2}, 5, 0},
      {5, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4}, 5, 0},
      {5, {2, 0}, {0, 2}, 2, 0},  // end of file
      {5, {1, -EIO}, {0, 1}, 1, EIO},
      {0, {}, {}, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> offsets;
    const posix::Transfer t = posix::transfer_all(c.size, [&](std::size_t done) -> ssize_t {
      const int r = c.returns.at(offsets.size());
      offsets.push_back(done);
      if (r >= 0) return r;
      errno = -r;
      return -1;
    });
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(t.done, c.done);
    EXPECT_EQ(t.error, c.error);
  }
}

// A pipe holding `bytes`, its writing end closed.
posix::UniqueFd pipe_with(const std::string& bytes) {
  int ends[2];
  if (::pipe(ends) != 0) return posix::UniqueFd();
  posix::UniqueFd reader(ends[0]);
  posix::UniqueFd writer(ends[1]);
  if (posix::write_full(writer.get(), bytes).done != bytes.size()) return posix::UniqueFd();
  return reader;
}

TEST(FdIoTest, ReadToEndAppendsEverythingWhateverTheHint) {
  const std::string big(10000, 'x');
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0}, {"abc", 0}, {"abc", 3}, {"abc", 100}, {big, 10}, {big, big.size()},
  };
  for (const auto& [bytes, hint] : cases) {
    posix::UniqueFd fd = pipe_with(bytes);
    ASSERT_TRUE(fd);
    std::string out = "before:";
    EXPECT_EQ(posix::read_to_end(fd.get(), out, hint), 0);
    EXPECT_EQ(out, "before:" + bytes) << hint;
  }
}

TEST(FdIoTest, FailuresGiveTheErrnoAndKeepWhatCameBefore) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  posix::UniqueFd reader(ends[0]);
  posix::UniqueFd writer(ends[1]);

  std::string out = "kept";
  EXPECT_EQ(posix::read_to_end(writer.get(), out, 8), EBADF);
  EXPECT_EQ(out, "kept");
  const posix::Transfer written = posix::write_full(reader.get(), "data");
  EXPECT_EQ(written.error, EBADF);
  EXPECT_EQ(written.done, 0u);

  char buf[8];
  ASSERT_EQ(posix::write_full(writer.get(), "abc").done, 3u);
  ASSERT_EQ(writer.close(), 0);
  const posix::Transfer read = posix::read_full(reader.get(), buf, sizeof buf);
  EXPECT_EQ(read.done, 3u);  // short: end of file, no error
  EXPECT_EQ(read.error, 0);
}

}  // namespace
}  // namespace velisk
