#include "platform/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velisk::platform {
namespace {

bool fill_getrandom(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

Status<std::string> fill_device(std::span<std::uint8_t> out, const char* device) {
  const int fd = ::open(device, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err{std::string(device) + ": " + std::strerror(errno)};
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return Err{std::string(device) + ": " + std::strerror(err)};
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok_unit;
}

}  // namespace

Status<std::string> fill_random_from(std::span<std::uint8_t> out, bool use_getrandom,
                                     const char* device) {
  if (use_getrandom && fill_getrandom(out)) return ok_unit;
  return fill_device(out, device);
}

Status<std::string> fill_random(std::span<std::uint8_t> out) {
  return fill_random_from(out, true, "/dev/urandom");
}

}  // namespace velisk::platform
