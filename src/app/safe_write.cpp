#include "app/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "app/file_read.h"
#include "app/temp_journal.h"
#include "core/text/utf8.h"
#include "platform/posix/fd_io.h"
#include "platform/posix/parent_folder.h"
#include "platform/posix/unique_fd.h"

namespace velisk {
namespace {

std::atomic<std::uint64_t> g_temp_counter{0};
std::atomic<WriteStepHook> g_step_hook{nullptr};

// Whether a write runs the test hooks: those of the user's writes do.
enum class Hooks : bool { off, on };

int step(WriteStep s, Hooks hooks = Hooks::on) {
  const WriteStepHook hook = hooks == Hooks::on ? g_step_hook.load(std::memory_order_acquire) : nullptr;
  return hook ? hook(s) : 0;
}

// The process's umask, read once: the program never changes it, and reading it
// through umask() would change it for a moment under the other threads.
mode_t process_umask() {
  static const mode_t mask = [] {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &value) == 1;
      std::fclose(f);
      if (found) return static_cast<mode_t>(value);
    }
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
  }();
  return mask;
}

// The permission bits of the new file, or why the target may not be replaced.
// The rename would destroy a FIFO, socket or device node at the target, so
// only a regular file (which keeps its bits) or a link is replaced. A link is
// replaced itself, never written through, yet what it leads to decides, as for
// reading: that is the file the user chose. A target that cannot be looked at
// is left to the creation step to report.
Result<mode_t, IoError> replacement_mode(const std::string& target) {
  const mode_t fresh = 0666 & ~process_umask();
  struct stat st = {};
  if (::lstat(target.c_str(), &st) != 0) return fresh;
  if (S_ISREG(st.st_mode)) return st.st_mode & 0777;
  if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) return fresh;  // leads nowhere
  if (const char* refused = not_regular_file_text(st.st_mode))
    return Err{IoError::program(IoError::Kind::Other, refused)};
  return fresh;
}

// The absolute form of a path without touching the disk: the current folder in
// front of a relative path, "." segments and repeated slashes dropped. ".." is
// kept, since a link before it may lead anywhere: the entry must name the very
// file that was created. Ill-formed UTF-8 becomes U+FFFD (the journal is text).
std::string journal_entry_text(const std::string& path) {
  std::string raw;
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) raw = cwd;
  }
  raw += '/';
  raw += path;
  std::string clean;
  clean.reserve(raw.size());
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t end = std::min(raw.find('/', at), raw.size());
    const std::string_view segment(raw.data() + at, end - at);
    if (!segment.empty() && segment != ".") {
      clean += '/';
      clean += segment;
    }
    at = end + 1;
  }
  if (clean.empty()) clean = "/";
  if (text::is_valid_utf8(clean)) return clean;
  std::string repaired;
  text::append_repaired_utf8(repaired, clean);
  return repaired;
}

}  // namespace

void set_write_step_hook(WriteStepHook hook) { g_step_hook.store(hook, std::memory_order_release); }

Result<std::string, IoError> temp_path_for(std::string_view target) {
  const auto slash = target.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    return Err{IoError::program(IoError::Kind::InvalidInput, std::string(kMissingFileNameText))};

  const std::string suffix =
      "." + std::to_string(::getpid()) + "-" + std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
  // Keep the whole temporary name within the file-name limit, so that a target
  // whose own name fits can always be written.
  const std::size_t room = kMaxFileNameBytes - 1 - suffix.size();
  std::string_view kept = name;
  if (kept.size() > room)
    kept = kept.substr(0, text::is_valid_utf8(kept) ? text::floor_char_boundary(kept, room) : room);

  std::string out = slash == std::string_view::npos ? std::string("./") : std::string(target.substr(0, slash + 1));
  out += '.';
  out += kept;
  out += suffix;
  return out;
}

bool is_temp_file_name(std::string_view name) {
  if (name.size() < 5 || name.front() != '.' || !name.ends_with(".tmp")) return false;
  const std::string_view inner = name.substr(1, name.size() - 5);
  const auto dot = inner.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view numbers = inner.substr(dot + 1);
  const auto dash = numbers.find('-');
  if (dash == std::string_view::npos) return false;
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(numbers.substr(0, dash)) && digits(numbers.substr(dash + 1));
}

namespace {

// The write itself, once the target is known to be replaceable.
Status<IoError> replace_with(const std::string& temp, const std::string& target, std::string_view bytes, mode_t mode,
                             Hooks hooks = Hooks::on) {
  posix::UniqueFd fd;
  // Whatever failed, the temporary name is removed and the target stays as it was.
  auto fail = [&](IoError error) -> Status<IoError> {
    (void)fd.close();
    ::unlink(temp.c_str());
    return Err{std::move(error)};
  };
  auto fail_errno = [&](int err) { return fail(IoError::from_errno(err)); };

  if (const int e = step(WriteStep::Create, hooks)) return fail_errno(e);
  // Owner-only while in flight; never through a link at that name.
  fd = posix::UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return fail_errno(errno);

  if (const int e = step(WriteStep::Write, hooks)) return fail_errno(e);
  const posix::Transfer written = posix::write_full(fd.get(), bytes);
  if (written.error) return fail_errno(written.error);
  if (written.done < bytes.size())
    return fail(IoError::program(IoError::Kind::Other, "écriture impossible : aucun octet accepté"));

  if (const int e = step(WriteStep::Chmod, hooks)) return fail_errno(e);
  if (::fchmod(fd.get(), mode) != 0) return fail_errno(errno);

  if (const int e = step(WriteStep::Sync, hooks)) return fail_errno(e);
  if (::fsync(fd.get()) != 0) return fail_errno(errno);

  if (const int e = step(WriteStep::Close, hooks)) return fail_errno(e);
  if (const int e = fd.close()) return fail_errno(e);

  if (const int e = step(WriteStep::Rename, hooks)) return fail_errno(e);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail_errno(errno);

  // The new content is in place from here on. Syncing the folder makes the
  // rename itself durable; when it cannot be done, a crash brings back the old
  // content at worst, so it is no failure of the write.
  if (step(WriteStep::SyncFolder, hooks) == 0) {
    const posix::UniqueFd dir(::open(posix::parent_folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
  }
  return ok_unit;
}

}  // namespace

Status<IoError> write_atomic(const std::string& temp, const std::string& target, std::string_view bytes) {
  auto mode = replacement_mode(target);
  if (!mode) return Err{std::move(mode.error())};
  return replace_with(temp, target, bytes, *mode);
}

Status<IoError> write_own_file(const std::string& target, std::string_view bytes) {
  mode_t mode = 0600;
  struct stat st = {};
  if (::lstat(target.c_str(), &st) == 0) {
    // Whatever else stands there is someone else's: never written through,
    // never replaced.
    if (S_ISLNK(st.st_mode)) return Err{IoError::program(IoError::Kind::Other, kNotRegularFileText)};
    if (const char* refused = not_regular_file_text(st.st_mode))
      return Err{IoError::program(IoError::Kind::Other, refused)};
    mode = st.st_mode & 0777;
  }
  auto temp = temp_path_for(target);
  if (!temp) return Err{std::move(temp.error())};
  return replace_with(*temp, target, bytes, mode, Hooks::off);
}

Status<IoError> write_file_safely(const std::optional<std::string>& journal, const std::string& target,
                                  std::string_view bytes) {
  auto temp = temp_path_for(target);
  if (!temp) return Err{std::move(temp.error())};
  // Refused before the journal or the folder is touched.
  auto mode = replacement_mode(target);
  if (!mode) return Err{std::move(mode.error())};
  if (!journal) return replace_with(*temp, target, bytes, *mode);

  const std::string entry = journal_entry_text(*temp);
  if (step(WriteStep::JournalAdd) == 0) journal_add_entry(*journal, entry);
  auto result = replace_with(*temp, target, bytes, *mode);
  // The entry goes once the temporary file is gone; one whose removal failed
  // stays for the next start.
  struct stat st = {};
  if (::lstat(temp->c_str(), &st) != 0 && step(WriteStep::JournalRemove) == 0) journal_remove_entry(*journal, entry);
  return result;
}

}  // namespace velisk
