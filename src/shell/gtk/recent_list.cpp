#include "shell/gtk/recent_list.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/file_read.h"
#include "platform/posix/fd_io.h"
#include "platform/posix/unique_fd.h"

namespace velisk::gtk {
namespace {

std::optional<std::string> read_regular_file_at(const std::string& path);

constexpr const char* kListName = "recently-used.xbel";

std::string joined(const std::string& folder, const char* a, const char* b = nullptr, const char* c = nullptr) {
  char* path = g_build_filename(folder.c_str(), a, b, c, nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

struct BookmarksFree {
  void operator()(GBookmarkFile* f) const { g_bookmark_file_free(f); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, BookmarksFree>;

// A list bigger than this is no desktop's: it is left alone.
constexpr std::uint64_t kMaxListBytes = std::uint64_t{64} << 20;

// Read through the opener every read of the program uses: a FIFO, a device or
// a folder at the path never blocks and is never taken for a list, and a link
// is not followed, so that nothing is written through it either.
Bookmarks load(const std::string& path) {
  auto bytes = read_regular_file_at(path);
  if (!bytes) return nullptr;
  Bookmarks list(g_bookmark_file_new());
  if (!g_bookmark_file_load_from_data(list.get(), bytes->data(), bytes->size(), nullptr)) return nullptr;
  return list;
}

std::optional<std::string> read_regular_file_at(const std::string& path) {
  auto file = open_regular_file(path, FollowLink::no);
  if (!file || file->size > kMaxListBytes) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(file->size), '\0');
  const posix::Transfer read = posix::read_full(file->fd.get(), bytes.data(), bytes.size());
  if (read.error != 0) return std::nullopt;
  bytes.resize(read.done);
  return bytes;
}

}  // namespace

std::vector<std::string> recent_list_paths(const std::string& data_dir, const std::string& host_home) {
  std::vector<std::string> paths{joined(data_dir, kListName)};
  if (!host_home.empty()) {
    std::string host = joined(host_home, ".local", "share", kListName);
    if (host != paths.front()) paths.push_back(std::move(host));
  }
  return paths;
}

std::vector<std::string> recent_list_paths() {
  // The portal runs on the host, which keeps its list in its own data folder.
  std::string host_home;
  if (g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS)) {
    host_home = g_get_home_dir();
  } else if (g_getenv("SNAP")) {
    const char* real = g_getenv("SNAP_REAL_HOME");
    host_home = real ? real : "";
  }
  return recent_list_paths(g_get_user_data_dir(), host_home);
}

std::string canonical_uri(const std::string& uri) {
  GFile* file = g_file_new_for_uri(uri.c_str());
  char* spelled = g_file_get_uri(file);
  std::string out = spelled ? spelled : uri;
  g_free(spelled);
  g_object_unref(file);
  return out;
}

std::set<std::string> listed_uris(const std::string& path) {
  std::set<std::string> out;
  Bookmarks list = load(path);
  if (!list) return out;
  gsize count = 0;
  char** uris = g_bookmark_file_get_uris(list.get(), &count);
  for (gsize i = 0; i < count; ++i) out.insert(canonical_uri(uris[i]));
  g_strfreev(uris);
  return out;
}

namespace {

// A new owner-only file beside the list, renamed over it: a reader never sees
// half a list, and the list is private whatever mode the old file had (GLib's
// own g_file_set_contents_full keeps an existing file's mode in newer releases).
bool write_private(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".XXXXXX";
  posix::UniqueFd fd(g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (!fd) return false;
  // The umask may have taken more than the group's and others' bits.
  const bool written = ::fchmod(fd.get(), 0600) == 0 && posix::write_full(fd.get(), bytes).done == bytes.size() &&
                       ::fsync(fd.get()) == 0 && fd.close() == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace

std::size_t remove_listed(const std::string& path, const std::set<std::string>& uris) {
  if (uris.empty()) return 0;
  // Read, changed and written at once: another program writing the list in
  // between would lose its change, so the span is kept as short as can be.
  Bookmarks list = load(path);
  if (!list) return 0;
  std::size_t removed = 0;
  gsize count = 0;
  char** listed = g_bookmark_file_get_uris(list.get(), &count);
  for (gsize i = 0; i < count; ++i) {
    if (uris.count(canonical_uri(listed[i])) && g_bookmark_file_remove_item(list.get(), listed[i], nullptr)) ++removed;
  }
  g_strfreev(listed);
  if (removed == 0) return 0;
  gsize length = 0;
  char* data = g_bookmark_file_to_data(list.get(), &length, nullptr);
  if (!data) return 0;
  // Private as GTK leaves it.
  const bool written = write_private(path, std::string_view(data, length));
  g_free(data);
  return written ? removed : 0;
}

}  // namespace velisk::gtk
