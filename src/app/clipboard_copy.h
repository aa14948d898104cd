#pragma once
// The one way the program puts a text on the clipboard.
#include <string>

#include "app/app_error.h"
#include "core/result.h"
#include "platform/services.h"

namespace velisk {

// What `clipboard` carries when the desktop has no clipboard at all.
inline constexpr const char* kNoClipboardText = "aucun presse-papiers disponible";

// Hands the text to the desktop's clipboard and waits until it holds it. Call
// from a pool job, never from the main thread. Failure: `clipboard` with the
// reason.
Status<AppError> set_clipboard_text(platform::Desktop& desktop, std::string text);

}  // namespace velisk
