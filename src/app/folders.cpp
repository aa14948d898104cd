/*
 * Resolves two per-user folders from environment variables, with a fallback under the home folder,
 * and creates chains of folders on disk. A lookup runs through base_dir, which calls home_dir when
 * its variable holds no absolute path, and then with_identifier; an error from home_dir travels
 * through unchanged. The lookups create nothing: a caller that needs the folder to exist calls
 * create_dir_all on the result.
 */
#include "app/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/app_config.h"

namespace velisk::folders {
namespace {

bool is_absolute(const char* value) { return value != nullptr && value[0] == '/'; }

// $HOME when absolute, else the home folder of the password database.
FolderResult home_dir() {
  if (const char* home = std::getenv("HOME"); is_absolute(home)) return std::string(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no size to suggest; the fixed size then stands in.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with `found` null, so both are tested. pw_dir points into
  // `buf`, hence the copy before returning.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && is_absolute(found->pw_dir))
    return std::string(found->pw_dir);
  return Err{std::string("dossier personnel introuvable")};
}

FolderResult base_dir(const char* variable, std::string_view fallback) {
  if (const char* value = std::getenv(variable); is_absolute(value)) return std::string(value);
  auto home = home_dir();
  if (!home) return home;
  return join(*home, fallback);
}

FolderResult with_identifier(FolderResult base) {
  if (!base) return base;
  return join(*base, kBundleIdentifier);
}

}  // namespace

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

FolderResult app_data_dir() { return with_identifier(base_dir("XDG_CONFIG_HOME", ".config")); }

FolderResult local_data_dir() { return with_identifier(base_dir("XDG_DATA_HOME", ".local/share")); }

Status<IoError> create_dir_all(const std::string& path) {
  if (path.empty()) return Err{IoError::from_errno(ENOENT)};
  // Every prefix that ends before a slash, then the whole path.
  std::size_t at = 0;
  while (true) {
    // "/a/b" gives the prefixes "/a", then "/a/b" once find answers npos.
    at = path.find('/', at + 1);
    const std::string prefix = path.substr(0, at);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0) {
      // An existing folder is fine whatever mkdir said (EEXIST, or EROFS/EACCES above it).
      const int err = errno;
      // stat follows links, so a link to a folder passes. If it fails, mkdir's errno is the one
      // reported, saved before stat could overwrite it.
      struct stat st = {};
      if (stat(prefix.c_str(), &st) != 0) return Err{IoError::from_errno(err)};
      if (!S_ISDIR(st.st_mode)) return Err{IoError::from_errno(at == std::string::npos ? EEXIST : ENOTDIR)};
    }
    if (at == std::string::npos) break;
  }
  return ok_unit;
}

}  // namespace velisk::folders
