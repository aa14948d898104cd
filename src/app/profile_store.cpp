/*
 * Saves, lists and deletes profiles as separate JSON files. Saving and deleting both find their
 * file through profile_path, so they agree on it for a given name. Listing goes the other way: it
 * scans the folder, parses each candidate and sorts by the name in the parsed profile, not by the
 * file name. Different names can map to one file, as "a/b" and "a_b" do, and saving the second
 * then replaces the first.
 */
#include "app/profile_store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "app/file_read.h"
#include "app/safe_write.h"
#include "core/config/settings_read.h"
#include "core/config/settings_write.h"
#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk {
namespace {

constexpr std::string_view kExtension = ".json";
constexpr std::size_t kStemBytes = kMaxFileNameBytes - kExtension.size();

// Neither "." nor "/" passes, so "../x" becomes "___x" and stays inside the folder.
bool keeps(char32_t c) { return c == ' ' || c == '-' || c == '_' || text::is_alphabetic(c) || text::is_numeric(c); }

// The extension is the text after the last "."; a name whose only "." is its
// first character has none. Compared byte for byte: "JSON" is not "json".
bool has_json_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "json";
}

// Goes through profiles_dir, so even a delete creates the folder when it is absent.
Result<std::string, AppError> profile_path(const folders::FolderResult& app_data, std::string_view name) {
  auto dir = profiles_dir(app_data);
  if (!dir) return dir;
  return folders::join(*dir, profile_file_name(name));
}

}  // namespace

Result<std::string, AppError> profiles_dir(const folders::FolderResult& app_data) {
  if (!app_data) return Err{AppError::other(app_data.error())};
  std::string dir = folders::join(*app_data, folders::kProfilesFolderName);
  if (auto made = folders::create_dir_all(dir); !made) return Err{AppError::from_io(made.error())};
  return dir;
}

std::string profile_file_name(std::string_view name) {
  std::string mapped;
  mapped.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    // An invalid sequence becomes "_" like a refused character, so `mapped` is valid UTF-8 from
    // here on and the cuts below can rely on whole characters.
    const auto step = text::utf8_step(name, at);
    if (step.valid && keeps(step.c))
      mapped.append(name.substr(at, step.length));
    else
      mapped.push_back('_');
    at += step.length;
  }
  // Only the space is left of the white space.
  const auto first = mapped.find_first_not_of(' ');
  if (first == std::string::npos) {
    mapped = "profil";
  } else {
    // The tail is erased before the head, so that `first` is still the right index.
    mapped.erase(mapped.find_last_not_of(' ') + 1);
    mapped.erase(0, first);
  }
  // `end` is a byte offset while `chars` counts characters. Eighty two-byte letters take 160 bytes
  // and stay whole; eighty four-byte ones take 320, so the byte limit cuts them further, back to a
  // character boundary.
  std::size_t end = 0;
  for (std::size_t chars = 0; end < mapped.size() && chars < kProfileNameChars; ++chars)
    end += text::utf8_step(mapped, end).length;
  if (end > kStemBytes) end = text::floor_char_boundary(mapped, kStemBytes);
  mapped.resize(end);
  mapped.append(kExtension);
  return mapped;
}

Status<AppError> save_profile(const folders::FolderResult& app_data, const config::Profile& profile) {
  auto target = profile_path(app_data, profile.name);
  if (!target) return Err{std::move(target.error())};
  const std::string text = config::profile_to_pretty_json(profile);
  auto temp = temp_path_for(*target);
  if (!temp) return Err{AppError::from_io(temp.error())};
  if (auto written = write_atomic(*temp, *target, text); !written) return Err{AppError::from_io(written.error())};
  return ok_unit;
}

Result<std::vector<config::Profile>, AppError> list_profiles(const folders::FolderResult& app_data) {
  auto dir = profiles_dir(app_data);
  if (!dir) return Err{std::move(dir.error())};
  DIR* listing = ::opendir(dir->c_str());
  if (!listing) return Err{AppError::from_errno(errno)};
  std::vector<config::Profile> profiles;
  for (;;) {
    // readdir answers null both at the end and on failure, and only errno tells them apart. It is
    // cleared on every turn because reading a file below may have set it.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      // Saved first, since closedir may change errno.
      const int err = errno;
      ::closedir(listing);
      if (err != 0) return Err{AppError::from_errno(err)};
      break;
    }
    // A view into the entry, valid only until the next readdir on this listing.
    const std::string_view name = entry->d_name;
    if (!has_json_extension(name)) continue;
    // Non-blocking and regular files only: a FIFO named *.json cannot hang the window.
    auto bytes = read_regular_file(folders::join(*dir, name), nullptr, {kMaxProfileFileBytes, kProfileTooBigText});
    if (!bytes || !text::is_valid_utf8(*bytes)) continue;
    auto profile = config::profile_from_json(*bytes);
    if (profile) profiles.push_back(std::move(profile).value());
  }
  if (profiles.size() >= 2) sort_profiles_by_name(profiles);
  return profiles;
}

Status<AppError> delete_profile(const folders::FolderResult& app_data, std::string_view name) {
  auto target = profile_path(app_data, name);
  if (!target) return Err{std::move(target.error())};
  struct stat st = {};
  // lstat looks at the entry itself, so a link whose target is gone still counts as present, and
  // unlink removes the link, not its target.
  if (::lstat(target->c_str(), &st) != 0) return ok_unit;
  if (::unlink(target->c_str()) != 0) return Err{AppError::from_errno(errno)};
  return ok_unit;
}

void sort_profiles_by_name(std::vector<config::Profile>& profiles) {
  // Each name is folded once, not at every comparison. Indices are sorted in place of the
  // profiles: "b" and "A" have the keys "b" and "a", which gives the order 1, 0.
  std::vector<std::string> keys;
  keys.reserve(profiles.size());
  for (const auto& p : profiles) keys.push_back(text::fold_case(p.name));
  std::vector<std::size_t> order(profiles.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // std::string compares as unsigned bytes: UTF-8 byte order is code point order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<config::Profile> sorted;
  sorted.reserve(profiles.size());
  // `order` holds each index exactly once, so no profile is moved from twice.
  for (const std::size_t i : order) sorted.push_back(std::move(profiles[i]));
  profiles = std::move(sorted);
}

}  // namespace velisk
