// A desktop panel's stand-in for the small-screen test: it claims the root
// window's work area as a window manager does (EWMH: a check window named in
// _NET_SUPPORTING_WM_CHECK, _NET_WORKAREA listed in _NET_SUPPORTED) and holds
// it while its standard input stays open. It draws no frames and moves no
// window: it says where the desktop leaves room, nothing more.
//   velisk-work-area X Y WIDTH HEIGHT   prints "ready" once the area is set
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  Window check = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
  const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  const auto set = [display](Window w, Atom property, Atom type, const void* data, int count) {
    XChangeProperty(display, w, property, type, 32, PropModeReplace, static_cast<const unsigned char*>(data), count);
  };
  set(check, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, &check, 1);
  const char name[] = "velisk-work-area";
  XChangeProperty(display, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
  const long area[4] = {std::atol(argv[1]), std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4])};
  const long desktop = 0;
  const Atom supported[] = {atom("_NET_WORKAREA"), atom("_NET_CURRENT_DESKTOP"), atom("_NET_SUPPORTING_WM_CHECK")};
  set(root, atom("_NET_WORKAREA"), XA_CARDINAL, area, 4);
  set(root, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, &desktop, 1);
  set(root, atom("_NET_SUPPORTED"), XA_ATOM, supported, 3);
  set(root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, &check, 1);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);

  // Until the test lets go: then the desktop is bare again.
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  for (const char* property : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP"})
    XDeleteProperty(display, root, atom(property));
  XDestroyWindow(display, check);
  XCloseDisplay(display);
  return 0;
}
