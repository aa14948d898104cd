#include "app/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "core/memory/big_buffer.h"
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

// A big file goes through a small buffer that stays in the cache into memory
// backed beforehand, so the document's memory is written once instead of
// being zeroed first and then read into; each piece is scanned while it is
// still in the cache. Same contract as read_to_end.
int read_big_file(int fd, std::string& out, std::size_t size_hint, text::ByteFactsScan& scan) {
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  memory::reserve_prefaulted(out, size_hint + 1);
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  for (;;) {
    const posix::Transfer t = posix::read_full(fd, chunk.get(), kChunk);
    out.append(chunk.get(), t.done);
    scan.take(out);
    if (t.error) return t.error;
    if (t.done < kChunk) return 0;  // end of file
  }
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

Result<RegularFile, AppError> open_regular_file(const std::string& path, FollowLink follow) {
  const int nofollow = follow == FollowLink::no ? O_NOFOLLOW : 0;
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | nofollow));
  if (!fd) return Err{AppError::from_errno(errno)};
  struct stat st = {};
  if (::fstat(fd.get(), &st) != 0) return Err{AppError::from_errno(errno)};
  if (const char* refused = not_regular_file_text(st.st_mode)) return Err{AppError::io(refused)};
  // Not waiting was for the open; the reads wait as reads of a file do (a
  // file system that honours the flag would otherwise answer EAGAIN).
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Err{AppError::from_errno(errno)};
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

Result<std::string, AppError> read_regular_file(const std::string& path, std::optional<text::ByteFacts>* facts,
                                                const ReadLimit& limit) {
  if (facts) facts->reset();
  auto file = open_regular_file(path);
  if (!file) return Err{std::move(file.error())};
  const auto too_big = [&] { return AppError{ErrorCode::tooBig, std::string(limit.too_big_text)}; };
  // The size of the very file opened: nothing of a file too big is read.
  if (file->size > limit.max_bytes) return Err{too_big()};
  if (const int err = injected_failure(path)) return Err{AppError::from_errno(err)};
  const posix::UniqueFd& fd = file->fd;

  std::string bytes;
  try {
    const auto size = static_cast<std::size_t>(file->size);
    if (size >= memory::kPrefaultMinBytes) {
      text::ByteFactsScan scan;
      if (const int err = read_big_file(fd.get(), bytes, size, scan)) return Err{AppError::from_errno(err)};
      if (facts) *facts = scan.finish(bytes);
    } else if (const int err = posix::read_to_end(fd.get(), bytes, size)) {
      return Err{AppError::from_errno(err)};
    }
  } catch (const std::bad_alloc&) {
    return Err{AppError::from_errno(ENOMEM)};
  } catch (const std::length_error&) {
    return Err{AppError::from_errno(ENOMEM)};
  }
  if (bytes.size() > limit.max_bytes) return Err{too_big()};
  return bytes;
}

}  // namespace velisk
