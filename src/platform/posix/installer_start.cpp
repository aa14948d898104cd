#include "platform/posix/installer_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/fd_io.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace velisk::posix {
namespace {

std::string failed(std::string_view step, int err) {
  return "installateur impossible à lancer : " + std::string(step) + " (" + std::strerror(err) + ")";
}

std::string temp_base() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return "/tmp";
}

// Removes what was made when the start fails, so that nothing is left behind.
struct Leftovers {
  std::string folder;
  std::string file;
  bool keep = false;
  ~Leftovers() {
    if (keep) return;
    if (!file.empty()) ::unlink(file.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
  }
};

}  // namespace

Status<std::string> start_installer(std::string_view bytes) {
  std::string pattern = temp_base() + "/velisk-update-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return Err{failed("dossier temporaire", errno)};
  Leftovers made;
  made.folder = buffer.data();

  UniqueFd folder(::open(made.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return Err{failed("dossier temporaire", errno)};
  UniqueFd file(::openat(folder.get(), kInstallerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!file) return Err{failed("écriture", errno)};
  made.file = made.folder + "/" + kInstallerName;
  if (const Transfer t = write_full(file.get(), bytes); t.error != 0 || t.done != bytes.size())
    return Err{failed("écriture", t.error != 0 ? t.error : EIO)};
  if (::fsync(file.get()) != 0) return Err{failed("écriture", errno)};
  // Closed before the start: an executable still open for writing cannot run.
  if (const int err = file.close(); err != 0) return Err{failed("écriture", err)};

  std::vector<char> path(made.file.begin(), made.file.end());
  path.push_back('\0');
  char* argv[] = {path.data(), nullptr};
  // The installer outlives this process: a session of its own, and none of
  // our descriptors but the standard three.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&actions) != 0) return Err{failed("démarrage", ENOMEM)};
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return Err{failed("démarrage", ENOMEM)};
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int err = 0;
  // A process forked elsewhere in the program may hold the written file open
  // for a moment (until its own exec closes it), which refuses the start.
  for (int attempt = 0; attempt < 5; ++attempt) {
    err = ::posix_spawn(&pid, path.data(), &actions, &attributes, argv, environ);
    if (err != ETXTBSY) break;
    ::usleep(20'000);
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return Err{failed("démarrage", err)};
  made.keep = true;
  return ok_unit;
}

}  // namespace velisk::posix
