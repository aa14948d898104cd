#include "shell/gtk/window_fit.h"

#include <algorithm>

namespace velisk::gtk {

WindowFit fit_window(WindowSize wanted, WindowSize minimum, WindowSize area, WindowSize frame) {
  if (area.width <= 0 || area.height <= 0) return {wanted, minimum};
  // A frame the size of the area would leave nothing: half of it always shows.
  const WindowSize room{std::max(area.width - frame.width, area.width / 2),
                        std::max(area.height - frame.height, area.height / 2)};
  WindowFit fit;
  fit.size = {std::min(wanted.width, room.width), std::min(wanted.height, room.height)};
  fit.minimum = {std::min(minimum.width, fit.size.width), std::min(minimum.height, fit.size.height)};
  return fit;
}

}  // namespace velisk::gtk
