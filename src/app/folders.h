#pragma once
// The program's own folders, from the XDG base-directory rules: the
// application data folder (journal of temporary files, profiles) and the
// local data folder (the web view's data).
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "core/result.h"

namespace velisk::folders {

inline constexpr std::string_view kJournalFileName = "temporaires.txt";
inline constexpr std::string_view kProfilesFolderName = "profils";

// A folder, or the reason why it cannot be had.
using FolderResult = Result<std::string, std::string>;

// $XDG_CONFIG_HOME, else ~/.config, joined with the bundle identifier. A
// relative or empty XDG value is ignored, as the XDG rules ask.
FolderResult app_data_dir();
// $XDG_DATA_HOME, else ~/.local/share, joined with the bundle identifier.
FolderResult local_data_dir();

// `folder` + "/" + `name`, without doubling a slash.
std::string join(std::string_view folder, std::string_view name);

// Creates the folder and its missing parents (owner-only: the profiles hold the
// user's own words); an existing folder is no error.
Status<IoError> create_dir_all(const std::string& path);

}  // namespace velisk::folders
