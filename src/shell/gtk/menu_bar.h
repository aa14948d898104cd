#pragma once
// The menu model rendered as a GtkMenuBar on top of the window, with its
// shortcuts in an accelerator group of its own. Each new bar takes the old
// one's place whole, group included, so that no shortcut fires twice.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/menu/menu_model.h"
#include "platform/services.h"

namespace velisk::gtk {

class MenuBarHost final : public platform::Menu {
 public:
  MenuBarHost() = default;
  MenuBarHost(const MenuBarHost&) = delete;
  MenuBarHost& operator=(const MenuBarHost&) = delete;

  // The bar goes at the top of `box`, in `window`; editing items act on `view`.
  void attach(GtkWindow* window, GtkBox* box, WebKitWebView* view);
  // The window is gone: nothing is shown any more.
  void detach();

  // Replaces the bar; the reason when it cannot be built, the old bar staying.
  // The bar already shown is kept as it is, with any menu open in it.
  std::optional<std::string> set_menu(const menu::MenuBar& bar) override;

  // Hears the id of each item clicked or reached by its shortcut.
  std::function<void(std::string_view id)> on_click;

 private:
  std::optional<std::string> add_items(GtkMenuShell* shell, const std::vector<menu::MenuItem>& items,
                                       GtkAccelGroup* accels);
  static void on_activate(GtkMenuItem* item, gpointer data);
  static void on_edit(GtkMenuItem* item, gpointer data);

  GtkWindow* window_ = nullptr;
  GtkBox* box_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* bar_ = nullptr;
  menu::MenuBar shown_;  // what bar_ shows
  GtkAccelGroup* accels_ = nullptr;
};

}  // namespace velisk::gtk
