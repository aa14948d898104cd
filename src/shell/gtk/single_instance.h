#pragma once
// One program per desktop session: the first start takes the program's name on
// the session bus; a later start hands its activation to the first, which
// brings its window to the front, and ends. Without a session bus (or when the
// bus refuses the name) every start runs on its own, as it did before.
#include <functional>

#include <gtk/gtk.h>

namespace velisk::gtk {

class SingleInstance {
 public:
  // Registers `id` on the session bus; `activated` runs on the main thread in
  // the first process each time a later start asks for the window.
  SingleInstance(const char* id, std::function<void()> activated);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another process holds the name: it has been asked to show its
  // window, and this start has nothing left to do.
  bool forwarded() const { return forwarded_; }

  // Ties the window to the application, which names it on the desktop.
  void adopt(GtkWindow* window);

  // Gives the name back at once, so that a start that comes while this process
  // is ending runs on its own rather than being handed to a window that is gone.
  void release();

 private:
  static void on_activate(GApplication*, gpointer data);

  GtkApplication* app_ = nullptr;
  std::function<void()> activated_;
  bool forwarded_ = false;
};

}  // namespace velisk::gtk
