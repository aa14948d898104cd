#pragma once
// Path admission: the core reads or writes a user's file only when the user
// chose that very path during this run, in a dialog or by dropping it on the
// window. Each choice admits the path's key to one of three sets, which only
// grow and are never saved.
//
// Keys on Linux: the absolute path with "." and ".." segments and repeated or
// trailing slashes removed, lexically, without touching the disk; letters keep
// their case (the file systems are case-sensitive: folding case would admit a
// file the user never chose) and bytes are kept as they are. A command opens
// the key it checked, never the text it was sent, so what is checked is what
// is opened.
//
// Paths that are not valid UTF-8: the page can only send and receive UTF-8
// text, and replacing a bad byte would name another file, so such a path never
// reaches the page: a dialog that returns one answers `other` with
// kPathNotUtf8Text, and `path_text` tells the shell not to pass a dropped one on.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/app_error.h"
#include "core/result.h"

namespace velisk {

struct AppState;

enum class PathSet { Read, Write, Folders };

struct AllowedPaths {
  std::unordered_set<std::string> read;     // chosen in an open dialog or dropped
  std::unordered_set<std::string> write;    // chosen in a save dialog
  std::unordered_set<std::string> folders;  // chosen in a folder dialog

  std::unordered_set<std::string>& set(PathSet which);
  const std::unordered_set<std::string>& set(PathSet which) const;
};

inline constexpr const char* kPathNotUtf8Text = "chemin inutilisable : son nom n'est pas en UTF-8";

// The admission key of a path. A relative path is made absolute against the
// current folder at the time of the call. An empty path, a path that holds a
// NUL byte, or a relative one when the current folder cannot be read is its
// own key. Never fails.
std::string allow_list_key(std::string_view path);
// The same against a given folder (absolute), for callers and tests that fix it.
std::string allow_list_key(std::string_view path, std::string_view current_folder);

// Looks the key of `path` up in `set`; the caller holds the lock of
// AppState.paths. On success the key: the path the caller must open. A path
// that holds a NUL byte is never admitted.
Result<std::string, AppError> check_allowed(const std::unordered_set<std::string>& set, std::string_view path);

// Lock AppState.paths, check one set, unlock. `pathNotAllowed`, or `other`
// when the lock was broken by a failed job.
Result<std::string, AppError> check_read_allowed(AppState& state, std::string_view path);
Result<std::string, AppError> check_write_allowed(AppState& state, std::string_view path);
Result<std::string, AppError> check_folder_allowed(AppState& state, std::string_view path);

// Lock AppState.paths, insert the key of `path` into one set, unlock. A key
// already there stays once. Fails only with `other` for a broken lock; a path
// holding a NUL byte is silently not admitted (nothing could open it).
Status<AppError> allow_path(AppState& state, PathSet which, std::string_view path);
inline Status<AppError> allow_read_path(AppState& state, std::string_view path) {
  return allow_path(state, PathSet::Read, path);
}

// The text under which a path may be shown to the page: the path itself when
// it is valid UTF-8, nothing otherwise.
std::optional<std::string> path_text(std::string_view path);

// The file-system path that a file URL names ("file:///a/b%20c" gives
// "/a/b c"); the host must be empty or "localhost". Nothing for any other URL
// or one whose path would hold a NUL byte.
std::optional<std::string> file_url_to_path(std::string_view url);

}  // namespace velisk
