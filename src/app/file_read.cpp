#include "app/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <new>

namespace velisk {
namespace {

std::mutex g_fault_mutex;
std::map<std::string, int, std::less<>> g_faults;  // guarded by g_fault_mutex

int injected_failure(const std::string& path) {
  std::lock_guard g(g_fault_mutex);
  if (g_faults.empty()) return 0;
  const auto it = g_faults.find(path);
  return it == g_faults.end() ? 0 : it->second;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void inject_read_failure(std::string path, int err) {
  std::lock_guard g(g_fault_mutex);
  g_faults[std::move(path)] = err;
}

Result<std::string, AppError> read_regular_file(const std::string& path) {
  if (const int err = injected_failure(path)) return Err{AppError::from_errno(err)};

  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Err{AppError::from_errno(errno)};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{AppError::from_errno(errno)};
  if (S_ISDIR(st.st_mode)) return Err{AppError::io(kFolderNotFileText)};
  if (!S_ISREG(st.st_mode)) return Err{AppError::io(kNotRegularFileText)};

  std::string bytes;
  try {
    // One read past the announced size tells whether the file grew meanwhile.
    std::size_t size = static_cast<std::size_t>(st.st_size);
    bytes.resize(size + 1);
    std::size_t filled = 0;
    for (;;) {
      if (filled == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2 + 4096);
      const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Err{AppError::from_errno(errno)};
      }
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
  } catch (const std::bad_alloc&) {
    return Err{AppError::from_errno(ENOMEM)};
  } catch (const std::length_error&) {
    return Err{AppError::from_errno(ENOMEM)};
  }
  return bytes;
}

}  // namespace velisk
