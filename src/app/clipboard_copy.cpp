/*
 * Hands a text to the desktop's clipboard, reporting a missing clipboard or a refused text as a
 * clipboard error.
 */
#include "app/clipboard_copy.h"

#include <utility>

namespace velisk {

Status<AppError> set_clipboard_text(platform::Desktop& desktop, std::string text) {
  platform::Clipboard* clipboard = desktop.clipboard();
  if (clipboard == nullptr) return Err{AppError::clipboard(kNoClipboardText)};
  // A value from set_text is the failure's reason; an empty one means success.
  if (auto failed = clipboard->set_text(std::move(text))) return Err{AppError::clipboard(std::move(*failed))};
  return ok_unit;
}

}  // namespace velisk
