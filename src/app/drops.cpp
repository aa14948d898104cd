#include "app/drops.h"

#include "app/path_admission.h"

namespace velisk {
namespace {

// Every dropped path is admitted for reading, whatever the page then does with
// the drop. A broken lock admits nothing; the drop itself is not a command and
// has no one to answer.
void admit_dropped(AppState& state, const platform::DropEvent& event) {
  for (const auto& path : event.paths) {
    if (!allow_read_path(state, path)) return;
  }
}

}  // namespace

void handle_window_drop(AppState& state, const platform::DropEvent& event) { admit_dropped(state, event); }
void handle_webview_drop(AppState& state, const platform::DropEvent& event) { admit_dropped(state, event); }

}  // namespace velisk
