#include "platform/posix/fd_io.h"

#include <unistd.h>

namespace velisk::posix {

Transfer read_full(int fd, char* data, std::size_t size) {
  return transfer_all(size, [&](std::size_t done) { return ::read(fd, data + done, size - done); });
}

Transfer write_full(int fd, std::string_view bytes) {
  return transfer_all(bytes.size(),
                      [&](std::size_t done) { return ::write(fd, bytes.data() + done, bytes.size() - done); });
}

int read_to_end(int fd, std::string& out, std::size_t size_hint) {
  std::size_t filled = out.size();
  // One byte past the hint: a file that grew meanwhile is seen without a
  // second, empty read when the hint was right.
  out.resize(filled + size_hint + 1);
  for (;;) {
    if (filled == out.size()) out.resize(out.size() + out.size() / 2 + 4096);
    const Transfer t = read_full(fd, out.data() + filled, out.size() - filled);
    filled += t.done;
    if (t.error) {
      out.resize(filled);
      return t.error;
    }
    if (filled < out.size()) break;  // end of file
  }
  out.resize(filled);
  return 0;
}

}  // namespace velisk::posix
