#pragma once
// The journal of temporary files in flight ("temporaires.txt" in the
// application data folder) and the start-up passes that settle what crashed
// writes left behind. The journal is UTF-8, one absolute path per line, each
// line ended by LF; it is rewritten whole on every change (a temporary file
// beside it, then a rename) and never deleted. Only a regular file at its path
// is the journal: a link (to a document of the user's, say), a folder, a FIFO
// or a device there is neither read nor written, and the run goes on as with
// a journal that cannot be written.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/folders.h"

namespace velisk {

// Files this old or older, by last-write time, are stale.
inline constexpr std::chrono::seconds kStaleTempAge{600};

// The journal of the run: recorded once at start-up (later calls change
// nothing); none before that or when the run has no application data folder.
void set_journal_path(std::string path);
std::optional<std::string> journal_path();

// The entries, in file order; empty when the file is missing, unreadable, not
// a regular file (a link is not followed) or not UTF-8. LF or CRLF line ends; blank lines are skipped.
std::vector<std::string> read_temp_journal(const std::string& journal);

// Read-modify-write of the journal under the process-wide journal lock; every
// failure is ignored. Removal drops every entry equal to `entry`.
void journal_add_entry(const std::string& journal, const std::string& entry);
void journal_remove_entry(const std::string& journal, const std::string& entry);

// Removes a regular file whose last write is at least `age` ago (never one
// dated in the future; links and folders are never removed). True when removed.
bool remove_if_older(const std::string& path, std::chrono::nanoseconds age);

// Start-up: keeps the entries whose temporary file is still there, not a link
// or folder, and younger than kStaleTempAge (or dated in the future); removes
// the stale ones and drops the rest. Rewrites the journal, creating its folder.
void recover_temp_journal(const std::string& journal);

// Start-up: removes stale regular files with temporary names from these
// folders (not recursive); folders that cannot be listed are skipped.
void sweep_stale_temp_files(const std::vector<std::string>& folders);

// The start-up sequence, given the application data folder (or why there is
// none): recovery of its journal, sweep of it and its profiles folder, then
// the journal recorded for the run. Without a folder, nothing: the run has no
// journal.
void settle_temp_files(const folders::FolderResult& app_data);

}  // namespace velisk
