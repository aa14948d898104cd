#include "app/drops.h"

namespace velisk {

// Admission of dropped paths comes with path admission; until then a drop admits nothing.
void handle_window_drop(AppState&, const platform::DropEvent&) {}
void handle_webview_drop(AppState&, const platform::DropEvent&) {}

}  // namespace velisk
