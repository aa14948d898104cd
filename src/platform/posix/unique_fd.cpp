/*
 * Moves and closes an owned descriptor, both through release(), so the previous owner is left
 * holding -1.
 */
#include "platform/posix/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace velisk::posix {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int UniqueFd::close() noexcept {
  if (fd_ < 0) return 0;
  // Emptied before the system call, so a later close() or the destructor cannot close a reused
  // number.
  const int failed = ::close(release());
  return failed != 0 && errno != EINTR ? errno : 0;
}

}  // namespace velisk::posix
