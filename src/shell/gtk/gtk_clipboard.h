#pragma once
// The system clipboard through GTK. A copy offers the text under the usual
// text targets and marks itself secret for clipboard managers (the target
// x-kde-passwordManagerHint); it is never handed to a clipboard manager to
// keep, so it lives in this process until another program takes the
// clipboard, and its buffer is wiped then.
#include <optional>
#include <string>

#include "platform/services.h"
#include "platform/shell.h"

namespace velisk::gtk {

class GtkClipboardService final : public platform::Clipboard {
 public:
  // `shell` posts to the main thread, which alone touches GTK.
  explicit GtkClipboardService(platform::Shell& shell) : shell_(shell) {}
  // From a pool thread: the main thread takes the clipboard, this one waits.
  std::optional<std::string> set_text(std::string text) override;

 private:
  platform::Shell& shell_;
};

// The main thread's half: puts the text on the clipboard. The reason on failure.
std::optional<std::string> put_on_clipboard(std::string text);

}  // namespace velisk::gtk
