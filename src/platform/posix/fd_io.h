#pragma once
// Whole reads and writes on a file descriptor: a system call may move fewer
// bytes than asked or be interrupted by a signal; these go on until done.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace velisk::posix {

// How far a whole transfer got. `error` is the errno that stopped it (0 for
// none); `done` below the size with no error means the call moved nothing:
// end of file for a read.
struct Transfer {
  std::size_t done = 0;
  int error = 0;
};

// Repeats `call(done)` (a read-like call from offset `done`, returning what the
// system call returns) until `size` bytes are moved, it returns 0 or it fails
// with anything but EINTR.
template <class Call>
Transfer transfer_all(std::size_t size, Call&& call) {
  Transfer t;
  while (t.done < size) {
    const ssize_t n = call(t.done);
    if (n < 0) {
      if (errno == EINTR) continue;
      t.error = errno;
      break;
    }
    if (n == 0) break;
    t.done += static_cast<std::size_t>(n);
  }
  return t;
}

Transfer read_full(int fd, char* data, std::size_t size);
Transfer write_full(int fd, std::string_view bytes);

// Appends everything up to the end of file to `out`: 0, or the errno of a
// failed read (`out` then holds what came before it). `size_hint` is the
// expected size (a regular file's size), read in one piece when it is right.
// A lack of memory throws as std::string does.
int read_to_end(int fd, std::string& out, std::size_t size_hint);

}  // namespace velisk::posix
