/*
 * Turns paths into keys, records the admitted keys in three sets and checks requests against them.
 * Admission and checking both use allow_list_key, so two spellings such as "/a/./b" and "/a/b"
 * meet at one entry, and a check hands back the key instead of the text it was given. The
 * functions that take an AppState build the key first and hold the lock for the lookup or insert
 * alone. path_text and file_url_to_path only convert text and leave the sets untouched.
 */
#include "app/path_admission.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/app_state.h"
#include "app/no_memory.h"
#include "core/text/hex.h"
#include "core/text/utf8.h"

namespace velisk {
namespace {

std::optional<std::string> current_folder() {
  // Starts at 256 bytes and doubles while getcwd answers ERANGE; the last size tried is 2 MiB, and
  // any other error ends the search at once.
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      // The buffer is longer than the path, so it is cut at the NUL that getcwd wrote; otherwise
      // the padding would become part of the key.
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE || buf.size() > (std::size_t{1} << 20)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

// "/" followed by the segments of `absolute`, "." dropped and ".." taking the
// segment before it away (at the root it stays at the root).
std::string normalise(std::string_view absolute) {
  // Views into `absolute`, used as a stack. "/a//b/../c/" pushes a and b, pops b, pushes c and
  // gives "/a/c".
  std::vector<std::string_view> segments;
  std::size_t i = 0;
  while (i < absolute.size()) {
    while (i < absolute.size() && absolute[i] == '/') ++i;
    std::size_t j = i;
    while (j < absolute.size() && absolute[j] != '/') ++j;
    const std::string_view seg = absolute.substr(i, j - i);
    // A trailing slash leaves an empty last segment, which is dropped like ".".
    if (seg.empty() || seg == ".") {
    } else if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else {
      segments.push_back(seg);
    }
    i = j;
  }
  if (segments.empty()) return "/";
  std::string out;
  out.reserve(absolute.size());
  for (const auto seg : segments) {
    out += '/';
    out += seg;
  }
  return out;
}

bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// Looks the key up without making anything: this runs under the lock.
bool is_admitted(const std::unordered_set<std::string>& set, const std::string& key) {
  // System calls stop at the first NUL, so such a key would open another file than the one it
  // spells.
  return !set.empty() && !holds_nul(key) && set.contains(key);
}

// The key is made before the lock is taken: making it allocates, and a
// shortage then must leave the admitted paths usable.
Result<std::string, AppError> check_in(AppState& state, PathSet which, std::string_view path) {
  std::string key = allow_list_key(path);
  bool allowed = false;
  // The lambda only sets a bool, so nothing that refers into the set outlives the lock.
  if (auto read = state.paths.read([&](const AllowedPaths& p) { allowed = is_admitted(p.set(which), key); }); !read)
    return Err{std::move(read.error())};
  if (!allowed) return Err{AppError(ErrorCode::pathNotAllowed)};
  return key;
}

}  // namespace

std::unordered_set<std::string>& AllowedPaths::set(PathSet which) {
  switch (which) {
    case PathSet::Read: return read;
    case PathSet::Write: return write;
    case PathSet::Folders: return folders;
  }
  // Reached only by a value that is none of the enumerators.
  return read;
}

const std::unordered_set<std::string>& AllowedPaths::set(PathSet which) const {
  // The cast is sound because the other overload only picks a member and changes nothing, and the
  // result is const again here.
  return const_cast<AllowedPaths*>(this)->set(which);
}

std::string allow_list_key(std::string_view path, std::string_view folder) {
  if (path.empty() || holds_nul(path)) return std::string(path);
  if (path.front() == '/') return normalise(path);
  std::string absolute(folder);
  // With "/" as the folder this doubles the slash, which normalise folds: "/" and "a" give "/a".
  absolute += '/';
  absolute += path;
  return normalise(absolute);
}

std::string allow_list_key(std::string_view path) {
  if (path.empty() || holds_nul(path)) return std::string(path);
  if (path.front() == '/') return normalise(path);
  const auto folder = current_folder();
  // Without an absolute folder to start from, the path stays exactly as given, "." segments
  // included.
  if (!folder || folder->empty() || folder->front() != '/') return std::string(path);
  return allow_list_key(path, *folder);
}

Result<std::string, AppError> check_allowed(const std::unordered_set<std::string>& set, std::string_view path) {
  std::string key = allow_list_key(path);
  if (!is_admitted(set, key)) return Err{AppError(ErrorCode::pathNotAllowed)};
  return key;
}

Result<std::string, AppError> check_read_allowed(AppState& state, std::string_view path) {
  return check_in(state, PathSet::Read, path);
}
Result<std::string, AppError> check_write_allowed(AppState& state, std::string_view path) {
  return check_in(state, PathSet::Write, path);
}
Result<std::string, AppError> check_folder_allowed(AppState& state, std::string_view path) {
  return check_in(state, PathSet::Folders, path);
}

Status<AppError> allow_path(AppState& state, PathSet which, std::string_view path) {
  std::string key = allow_list_key(path);
  // allow_list_key hands back an empty path or one with a NUL unchanged, so testing the key covers
  // both.
  if (key.empty() || holds_nul(key)) return ok_unit;
  bool short_of_memory = false;
  {
    auto paths = state.paths.lock();
    if (!paths) return Err{std::move(paths.error())};
    // A set that could not grow is as it was (one insert changes all or
    // nothing): the path is only not admitted.
    try {
      (*paths)->set(which).insert(std::move(key));
    } catch (const std::bad_alloc&) {
      // Caught while the lock is still held: an exception that unwound through the lock would mark
      // the paths as broken for every later caller. The error is built after the block, since that
      // may allocate too.
      short_of_memory = true;
    }
  }
  if (short_of_memory) return Err{no_memory_error()};
  return ok_unit;
}

std::optional<std::string> path_text(std::string_view path) {
  if (!text::is_valid_utf8(path)) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> file_url_to_path(std::string_view url) {
  constexpr std::string_view scheme = "file://";
  if (url.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return std::nullopt;
  }
  std::string_view rest = url.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  // A query or fragment is not part of the file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string out;
  out.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Decoding comes after the cut at "?" and "#", so a "%3F" in a file name stays part of the
    // name.
    if (rest[i] != '%') {
      out += rest[i];
      continue;
    }
    // Both digits must be there: a text that ends in "%4" is refused, not read past its end.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = text::hex_value(rest[i + 1]);
    const int lo = text::hex_value(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%20" gives 2 * 16 + 0 = 32, a space. Each escape is one byte, so a multi-byte character
    // takes several, and the result need not be valid UTF-8.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Tested on the decoded text, because "%00" shows its NUL only then.
  if (holds_nul(out)) return std::nullopt;
  return out;
}

}  // namespace velisk
