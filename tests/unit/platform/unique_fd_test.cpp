#include "platform/posix/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

namespace velisk {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFdTest, OneOwnerClosesOnce) {
  int number = -1;
  {
    posix::UniqueFd first(open_null());
    number = first.get();
    ASSERT_TRUE(first);
    posix::UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), number);
    posix::UniqueFd third(open_null());
    const int replaced = third.get();
    third = std::move(second);
    EXPECT_FALSE(is_open(replaced));
    EXPECT_TRUE(is_open(number));
  }
  EXPECT_FALSE(is_open(number));

  posix::UniqueFd kept(open_null());
  const int released = kept.release();
  EXPECT_FALSE(kept);
  EXPECT_TRUE(is_open(released));
  ::close(released);
}

TEST(UniqueFdTest, CloseReportsItsError) {
  posix::UniqueFd fd(open_null());
  const int number = fd.get();
  EXPECT_EQ(fd.close(), 0);
  EXPECT_FALSE(fd);
  EXPECT_FALSE(is_open(number));
  EXPECT_EQ(fd.close(), 0);  // nothing left to close

  posix::UniqueFd never_opened(std::numeric_limits<int>::max());
  EXPECT_EQ(never_opened.close(), EBADF);
  EXPECT_FALSE(never_opened);
}

}  // namespace
}  // namespace velisk
