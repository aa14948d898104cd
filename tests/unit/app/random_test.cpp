/*
 * Checks that random bytes can be drawn from the usual source and from a named device, and that a
 * device that cannot be opened gives an error naming its path and the system's reason.
 */
#include "platform/random.h"

#include <array>

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(RandomTest, FallsBackToTheDeviceAndReportsItsFailure) {
  std::array<std::uint8_t, 32> a{}, b{};
  ASSERT_TRUE(platform::fill_random(a).ok());
  ASSERT_TRUE(platform::fill_random_from(b, false, "/dev/urandom").ok());
  EXPECT_NE(a, b);  // two draws of 32 bytes never meet
  EXPECT_NE(b, (std::array<std::uint8_t, 32>{}));

  auto failed = platform::fill_random_from(b, false, "/nonexistent/urandom");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "/nonexistent/urandom: No such file or directory");
}

}  // namespace
}  // namespace velisk
