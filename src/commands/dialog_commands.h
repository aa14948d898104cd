#pragma once
// The native open, save and folder dialogs. Every path the user confirms is
// admitted to the set that belongs to its dialog before the reply leaves.
#include <string>
#include <utility>
#include <vector>

#include "app/args.h"
#include "app/command.h"
#include "platform/services.h"

namespace velisk::commands {

// async: {title, filters, multiple} → array of paths ([] when cancelled); read set
void pick_files(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {title, defaultName, filters} → path or null; write set
void pick_save(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {title} → path or null; folders set
void pick_folder(CommandContext& ctx, const platform::Call& call, Reply& reply);

// The `filters` argument: an array whose elements are {name, extensions}
// objects or [name, extensions] pairs, in order.
ArgResult<std::vector<platform::FileFilter>> read_file_filters(const Args& args);

// Shows the dialog on the main thread and waits on this worker for the user's
// answer. `other` when the desktop has no dialog service or cannot show one.
Result<std::vector<platform::DialogItem>, AppError> ask_dialog(platform::Desktop& desktop,
                                                               platform::DialogRequest request);

struct ChosenPath {
  std::string path;  // as the system names it: what is admitted
  std::string text;  // what the page receives
};

// A file URL becomes the path it names. `other` for an item that names no
// local path, or whose path is not valid UTF-8 (the page could not name it back).
Result<ChosenPath, AppError> dialog_path_to_string(const platform::DialogItem& item);

}  // namespace velisk::commands
