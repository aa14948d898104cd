#pragma once
// Reading a whole user file into memory. The file is opened without blocking
// and checked before anything is read, so a FIFO, a socket or a device dropped
// on the window is refused at once instead of holding a worker forever.
#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "core/result.h"
#include "core/text/byte_facts.h"
#include "platform/posix/unique_fd.h"

namespace velisk {

// What is refused instead of read; `io` carries these texts.
inline constexpr const char* kFolderNotFileText = "c'est un dossier, pas un fichier";
inline constexpr const char* kNotRegularFileText = "ce n'est pas un fichier ordinaire";

// Why a file of this type (st_mode) is refused, or null for a regular file.
// Saving follows the same rule as reading.
const char* not_regular_file_text(mode_t mode);

// A regular file open for reading, and its size when it was opened.
struct RegularFile {
  posix::UniqueFd fd;
  std::uint64_t size = 0;
};

enum class FollowLink : bool { no, yes };

// Every open for reading goes through here: whatever stands at the path, the
// open never waits (for a FIFO's writer, a device, a lock), and only a regular
// file is kept; its descriptor then reads as usual, blocking. With
// FollowLink::no a link at the path is refused (ELOOP) instead of followed.
// Failures: fileNotFound, permissionDenied, io with the system's text, io for
// a folder or any other file that is not a regular one.
Result<RegularFile, AppError> open_regular_file(const std::string& path, FollowLink follow = FollowLink::yes);

// The most bytes a file may hold, and the detail of the `tooBig` refusal.
struct ReadLimit {
  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
  const char* too_big_text = "";
};

// The whole content of the regular file at `path` (pass the admission key the
// caller checked). Failures: those of open_regular_file, then io with the
// system's text (a lack of memory included). A file over the limit is
// `tooBig`: before anything is read when the opened file's size shows it,
// else once read (it grew meanwhile). A big file's bytes are scanned as they
// are read; with `facts` given, it receives what was found of them (it stays
// empty for a small file).
Result<std::string, AppError> read_regular_file(const std::string& path,
                                                std::optional<text::ByteFacts>* facts = nullptr,
                                                const ReadLimit& limit = {});

// Test builds make the reads of one path fail with a system error number, as
// when the file's mode forbids reading (which does not stop root). The
// product never calls it.
void inject_read_failure(std::string path, int err);

}  // namespace velisk
