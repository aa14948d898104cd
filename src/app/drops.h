#pragma once
// Files dropped on the window or the web view are admitted for reading.
#include "app/app_state.h"
#include "platform/framework.h"

namespace velisk {

void handle_window_drop(AppState& state, const platform::DropEvent& event);
void handle_webview_drop(AppState& state, const platform::DropEvent& event);

}  // namespace velisk
