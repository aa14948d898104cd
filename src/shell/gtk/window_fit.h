#pragma once
// The window's first size and its minimum, fitted to the screen it opens on:
// the size asked for where the work area (the monitor less its panels) holds
// it, the work area's own where it does not, and the minimum only as far as
// the work area allows. Sizes are the window's content, in logical pixels; the
// frame the window manager adds around the content is kept inside the area.
namespace velisk::gtk {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowFit {
  WindowSize size;
  WindowSize minimum;
  bool operator==(const WindowFit&) const = default;
};

// An area of no size (none known) leaves what was asked for as it is.
WindowFit fit_window(WindowSize wanted, WindowSize minimum, WindowSize area, WindowSize frame);

}  // namespace velisk::gtk
