#pragma once
// Named profiles, one pretty JSON file each in the "profils" folder of the
// application data folder. No index and no cache: every listing reads the
// folder again. A profile is identified by its file name only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_error.h"
#include "app/folders.h"
#include "core/config/settings.h"
#include "core/result.h"

namespace velisk {

// Longest profile name kept in a file name, in characters.
inline constexpr std::size_t kProfileNameChars = 80;

// The largest profile file read (30 MiB, as much as any text handed to the
// page). A profile is a settings record: a rule per column or JSON field,
// words with their replacements, six detections; its pretty form takes about
// 80 bytes per word, so even 100,000 words stay under 10 MiB. A bigger file
// is no profile, and is refused before it is read: profiles are read on the
// main thread.
inline constexpr std::uint64_t kMaxProfileFileBytes = std::uint64_t{30} << 20;
inline constexpr const char* kProfileTooBigText = "fichier trop volumineux pour être un profil (plus de 30 Mio)";

// The profiles folder, created with its missing parents when absent; `other`
// with the reason when there is no application data folder.
Result<std::string, AppError> profiles_dir(const folders::FolderResult& app_data);

// The file name of a profile: letters, digits, space, "-" and "_" kept, every
// other character a "_" (so no name can leave the folder or hide a file),
// outer spaces trimmed, "profil" for nothing, the first 80 characters, then
// cut to whole characters within 250 bytes so that the name with ".json" fits
// the file-name limit; ".json" appended.
std::string profile_file_name(std::string_view name);

// Writes the pretty form under the profile's file name, replacing any file of
// that name (through a temporary file and a rename; no journal).
Status<AppError> save_profile(const folders::FolderResult& app_data, const config::Profile& profile);

// Every ".json" entry that reads as a profile, ordered by name; files that
// cannot be read, are bigger than kMaxProfileFileBytes, are not UTF-8 or are
// not profiles are passed over.
Result<std::vector<config::Profile>, AppError> list_profiles(const folders::FolderResult& app_data);

// Removes the file the name maps to; no such file is no error.
Status<AppError> delete_profile(const folders::FolderResult& app_data, std::string_view name);

// Stable sort by the name case-folded as every caseless comparison of the
// program folds it, compared byte by byte: names that fold alike keep their order.
void sort_profiles_by_name(std::vector<config::Profile>& profiles);

}  // namespace velisk
