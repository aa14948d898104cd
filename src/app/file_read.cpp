#include "app/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/posix/fd_io.h"
#include "platform/posix/unique_fd.h"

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

}  // namespace

void inject_read_failure(std::string path, int err) {
  std::lock_guard g(g_fault_mutex);
  g_faults[std::move(path)] = err;
}

const char* not_regular_file_text(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  return S_ISDIR(mode) ? kFolderNotFileText : kNotRegularFileText;
}

Result<std::string, AppError> read_regular_file(const std::string& path) {
  if (const int err = injected_failure(path)) return Err{AppError::from_errno(err)};

  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return Err{AppError::from_errno(errno)};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{AppError::from_errno(errno)};
  if (const char* refused = not_regular_file_text(st.st_mode)) return Err{AppError::io(refused)};

  std::string bytes;
  try {
    if (const int err = posix::read_to_end(fd.get(), bytes, static_cast<std::size_t>(st.st_size)))
      return Err{AppError::from_errno(err)};
  } catch (const std::bad_alloc&) {
    return Err{AppError::from_errno(ENOMEM)};
  } catch (const std::length_error&) {
    return Err{AppError::from_errno(ENOMEM)};
  }
  return bytes;
}

}  // namespace velisk
