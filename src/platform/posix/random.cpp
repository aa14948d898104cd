/*
 * Fills a buffer with random bytes, by system call first and from a device file when that falls
 * short. Both ways run through transfer_all, which deals with short counts and signals.
 */
#include "platform/random.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/fd_io.h"
#include "platform/posix/unique_fd.h"

namespace velisk::platform {
namespace {

bool fill_getrandom(std::span<std::uint8_t> out) {
  const posix::Transfer t = posix::transfer_all(out.size(), [&](std::size_t done) {
    return ::getrandom(out.data() + done, out.size() - done, 0);
  });
  return t.error == 0 && t.done == out.size();
}

Status<std::string> fill_device(std::span<std::uint8_t> out, const char* device) {
  const posix::UniqueFd fd(::open(device, O_RDONLY | O_CLOEXEC));
  if (!fd) return Err{std::string(device) + ": " + std::strerror(errno)};
  const posix::Transfer t = posix::read_full(fd.get(), reinterpret_cast<char*>(out.data()), out.size());
  // A device that ends early sets no errno, so EIO stands in: 16 bytes asked of an empty file give
  // done 0, error 0 and the EIO text.
  if (t.done < out.size()) return Err{std::string(device) + ": " + std::strerror(t.error ? t.error : EIO)};
  return ok_unit;
}

}  // namespace

Status<std::string> fill_random_from(std::span<std::uint8_t> out, bool use_getrandom, const char* device) {
  // Bytes from a partly successful getrandom are not counted: the device fills the whole span
  // again from its start.
  if (use_getrandom && fill_getrandom(out)) return ok_unit;
  return fill_device(out, device);
}

Status<std::string> fill_random(std::span<std::uint8_t> out) { return fill_random_from(out, true, "/dev/urandom"); }

}  // namespace velisk::platform
