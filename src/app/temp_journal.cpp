#include "app/temp_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <mutex>

#include "app/file_read.h"
#include "app/safe_write.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "platform/posix/fd_io.h"
#include "platform/posix/parent_folder.h"

namespace velisk {
namespace {

// Guards every read-modify-write of the journal file within the process. It
// carries no broken state: a failed holder never blocks a later write.
std::mutex g_journal_lock;

// Set once, then read by any thread for the rest of the run.
std::atomic<const std::string*> g_journal_path{nullptr};

bool is_blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size();)
    if (!text::is_white_space(text::next_char(line, at))) return false;
  return true;
}

// The journal's own bytes: a link at its path is not followed, and what is
// not a regular file is not read.
bool read_all(const std::string& path, std::string& out) {
  auto file = open_regular_file(path, FollowLink::no);
  if (!file) return false;
  try {
    return posix::read_to_end(file->fd.get(), out, static_cast<std::size_t>(file->size)) == 0;
  } catch (const std::exception&) {
    return false;  // no memory for it: as unreadable
  }
}

// Creates the journal's folder and rewrites the journal whole; failures are
// ignored. What stands at the path and is not a regular file (a link to a
// document of the user's, a FIFO, a folder) is left untouched: the writes
// that journal go on as when the journal cannot be written.
void write_journal(const std::string& journal, const std::vector<std::string>& entries) {
  (void)folders::create_dir_all(posix::parent_folder(journal));
  std::string text;
  for (const auto& e : entries) {
    text += e;
    text += '\n';
  }
  (void)write_own_file(journal, text);
}

// A regular file whose last write lies at least `age` in the past; never one
// dated in the future.
bool is_stale(const struct stat& st, std::chrono::nanoseconds age) {
  if (!S_ISREG(st.st_mode)) return false;
  using namespace std::chrono;
  const auto written = system_clock::time_point(
      duration_cast<system_clock::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
  const auto now = system_clock::now();
  return now >= written && now - written >= age;
}

std::string_view final_component(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void set_journal_path(std::string path) {
  auto* value = new std::string(std::move(path));  // lives for the run
  const std::string* expected = nullptr;
  if (!g_journal_path.compare_exchange_strong(expected, value, std::memory_order_acq_rel)) delete value;
}

std::optional<std::string> journal_path() {
  const std::string* value = g_journal_path.load(std::memory_order_acquire);
  if (!value) return std::nullopt;
  return *value;
}

std::vector<std::string> read_temp_journal(const std::string& journal) {
  std::vector<std::string> entries;
  std::string text;
  if (!read_all(journal, text) || !text::is_valid_utf8(text)) return entries;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (!is_blank(line)) entries.emplace_back(line);
    at = end + 1;
  }
  return entries;
}

void journal_add_entry(const std::string& journal, const std::string& entry) {
  std::lock_guard lock(g_journal_lock);
  auto entries = read_temp_journal(journal);
  entries.push_back(entry);
  write_journal(journal, entries);
}

void journal_remove_entry(const std::string& journal, const std::string& entry) {
  std::lock_guard lock(g_journal_lock);
  auto entries = read_temp_journal(journal);
  std::erase(entries, entry);
  write_journal(journal, entries);
}

bool remove_if_older(const std::string& path, std::chrono::nanoseconds age) {
  struct stat st = {};
  if (::lstat(path.c_str(), &st) != 0 || !is_stale(st, age)) return false;
  return ::unlink(path.c_str()) == 0;
}

void recover_temp_journal(const std::string& journal) {
  std::lock_guard lock(g_journal_lock);
  std::vector<std::string> kept;
  for (auto& entry : read_temp_journal(journal)) {
    // Only our own temporary files are ever touched: a name of the temporary
    // form, a regular file (links and folders are dropped from the journal and
    // left alone), not yet stale or not removable.
    const std::string_view name = final_component(entry);
    if (name.empty() || !text::is_valid_utf8(name) || !is_temp_file_name(name)) continue;
    struct stat st = {};
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!remove_if_older(entry, kStaleTempAge)) kept.push_back(std::move(entry));
  }
  write_journal(journal, kept);
}

void sweep_stale_temp_files(const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      if (!text::is_valid_utf8(name) || !is_temp_file_name(name)) continue;
      struct stat st = {};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (is_stale(st, kStaleTempAge)) ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
  }
}

void settle_temp_files(const folders::FolderResult& app_data) {
  if (!app_data) return;
  const std::string journal = folders::join(*app_data, folders::kJournalFileName);
  recover_temp_journal(journal);
  sweep_stale_temp_files({*app_data, folders::join(*app_data, folders::kProfilesFolderName)});
  set_journal_path(journal);
}

}  // namespace velisk
