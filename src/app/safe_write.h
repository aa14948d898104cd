#pragma once
// Crash-safe writing: the bytes go into a new temporary file beside the
// target, are flushed to disk and renamed over the target, so that the target
// holds its old content or the whole new content, never a part of either.
// `write_file_safely` also lists the temporary file in the journal while it is
// in flight, so that a later start can remove what a crash left behind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "core/result.h"

namespace velisk {

inline constexpr std::string_view kMissingFileNameText = "nom de fichier manquant";
// Longest file name the Linux file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The temporary path of a target, beside it: "." + name + "." + pid + "-" +
// counter + ".tmp", taking one value of the process-wide counter. A name too
// long for the result to fit in kMaxFileNameBytes is shortened in the temporary
// name only (at a character boundary); the counter keeps names distinct.
// Fails with "nom de fichier manquant" when the target has no file name ("",
// a path ending in "/", "." or ".."); nothing is created.
Result<std::string, IoError> temp_path_for(std::string_view target);

// Creates `temp` (never over an existing file or a link), writes the bytes,
// flushes them and renames the file over `target`; the target keeps its
// permission bits, a new one gets 0666 less the umask. On failure the
// temporary file is removed and the target is untouched.
// Only a regular file or a link is replaced (the link itself, never what it
// points to). A folder, FIFO, socket or device node, at the target or where a
// link there leads, is refused before anything is created, with the texts of
// reading ("c'est un dossier, pas un fichier", "ce n'est pas un fichier
// ordinaire"); a link that leads nowhere is replaced.
Status<IoError> write_atomic(const std::string& temp, const std::string& target, std::string_view bytes);

// A file of the program's own (the journal) rewritten whole through a
// temporary file beside it, as `write_atomic` does, but only over a regular
// file or nothing: a link, folder, FIFO, socket or device node at `target` is
// refused ("ce n'est pas un fichier ordinaire" or the folder's text) and left
// as it is. A new file is owner-only. The write step hooks are not called:
// they stand for the writes the user asked for.
Status<IoError> write_own_file(const std::string& target, std::string_view bytes);

// `write_atomic` through a temporary path of its own, listed in the journal
// while in flight. Without a journal it is `write_atomic`; journal problems
// never make it fail. A refused target leaves the journal untouched.
Status<IoError> write_file_safely(const std::optional<std::string>& journal, const std::string& target,
                                  std::string_view bytes);

// Whether a final path component has the form of a temporary name.
bool is_temp_file_name(std::string_view name);

// The steps of a write, in order. Tests hook into them to fail one step or to
// stop the process there, as a crash would.
enum class WriteStep { JournalAdd, Create, Write, Chmod, Sync, Close, Rename, SyncFolder, JournalRemove };
// Called before each step: 0 goes on, any other value is the errno the step
// fails with (a failing journal step skips that journal update).
using WriteStepHook = int (*)(WriteStep step);
// Tests only; null removes the hook.
void set_write_step_hook(WriteStepHook hook);

}  // namespace velisk
