/*
 * Builds GTK widgets from the menu model and sends what the user picks back out. attach has to run
 * first, since set_menu refuses to work without a window and a box. set_menu then has add_items
 * build a complete bar and shortcut group before it touches the ones in place. Ordinary items
 * carry their id to on_click, while editing items run a WebKit command straight on the view. The
 * signal handlers get the host as a raw pointer, so it must outlive the widgets.
 */
#include "shell/gtk/menu_bar.h"

#include "core/menu/menu_text.h"

namespace velisk::gtk {
namespace {

constexpr const char* kIdKey = "velisk-menu-id";
constexpr const char* kEditKey = "velisk-menu-edit";

const char* editing_command(menu::EditAction action) {
  switch (action) {
    case menu::EditAction::cut: return WEBKIT_EDITING_COMMAND_CUT;
    case menu::EditAction::copy: return WEBKIT_EDITING_COMMAND_COPY;
    case menu::EditAction::paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case menu::EditAction::select_all: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case menu::EditAction::none: break;
  }
  return nullptr;
}

GtkWidget* labelled_item(const std::string& label) {
  return gtk_menu_item_new_with_mnemonic(menu::underscore_mnemonic(label).c_str());
}

}  // namespace

void MenuBarHost::attach(GtkWindow* window, GtkBox* box, WebKitWebView* view) {
  window_ = window;
  box_ = box;
  view_ = view;
}

void MenuBarHost::detach() {
  // The widgets went with the window; the group is ours to release.
  if (accels_) g_object_unref(accels_);
  // Cleared along with the widget pointers so that a set_menu after a new attach neither destroys
  // a dead bar nor releases this group twice.
  accels_ = nullptr;
  bar_ = nullptr;
  shown_ = {};
  window_ = nullptr;
  box_ = nullptr;
  view_ = nullptr;
}

// Walks the model depth first, handing the same accels down, so shortcuts from every level land in
// one group. After an error the items already added stay in shell, and set_menu drops the whole
// tree.
std::optional<std::string> MenuBarHost::add_items(GtkMenuShell* shell, const std::vector<menu::MenuItem>& items,
                                                  GtkAccelGroup* accels) {
  for (const auto& item : items) {
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case menu::MenuItem::Kind::separator: widget = gtk_separator_menu_item_new(); break;
      case menu::MenuItem::Kind::submenu: {
        widget = labelled_item(item.label);
        GtkWidget* sub = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
        // Appended before its children are built, so that an error further down leaves it owned by
        // the tree; the continue then skips the append at the end of the loop.
        gtk_menu_shell_append(shell, widget);
        if (auto error = add_items(GTK_MENU_SHELL(sub), item.children, accels)) return error;
        continue;
      }
      case menu::MenuItem::Kind::item: {
        widget = labelled_item(item.label);
        guint key = 0;
        GdkModifierType mods{};
        if (!item.accelerator.empty()) {
          gtk_accelerator_parse(menu::primary_accelerator(item.accelerator).c_str(), &key, &mods);
          // GTK reports an accelerator it cannot parse as key 0, which ends the build. An item
          // without one also keeps key 0, but simply gets no shortcut.
          if (key == 0) {
            gtk_widget_destroy(widget);
            return "raccourci invalide : " + item.accelerator;
          }
        }
        if (item.edit != menu::EditAction::none) {
          // The key is only shown: bound here, it would never reach the page,
          // and the page's own copy and paste listeners would not hear it.
          if (key != 0) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key, mods);
          g_object_set_data(G_OBJECT(widget), kEditKey, const_cast<char*>(editing_command(item.edit)));
          g_signal_connect(widget, "activate", G_CALLBACK(on_edit), this);
        } else {
          if (key != 0) gtk_widget_add_accelerator(widget, "activate", accels, key, mods, GTK_ACCEL_VISIBLE);
          // The item owns a copy of the id, freed with it, because the model passed in may be gone
          // by the time of a click.
          g_object_set_data_full(G_OBJECT(widget), kIdKey, g_strdup(item.id.c_str()), g_free);
          g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
        }
        break;
      }
    }
    gtk_menu_shell_append(shell, widget);
  }
  return std::nullopt;
}

std::optional<std::string> MenuBarHost::set_menu(const menu::MenuBar& bar) {
  if (!window_ || !box_) return std::string("la fenêtre principale n'existe pas");
  // The page asks for its bar as it boots, mostly the one the setup built: a
  // new bar in its place would close the menu the user may have opened.
  if (bar_ && bar == shown_) return std::nullopt;
  GtkAccelGroup* accels = gtk_accel_group_new();
  GtkWidget* widget = gtk_menu_bar_new();
  // Turns the floating reference into one held here, so that the unref on failure releases the
  // half-built bar.
  g_object_ref_sink(widget);
  if (auto error = add_items(GTK_MENU_SHELL(widget), bar.submenus, accels)) {
    g_object_unref(widget);
    g_object_unref(accels);
    return error;
  }
  if (bar_) gtk_widget_destroy(bar_);
  if (accels_) {
    // The window keeps its own reference to the group, so the unref alone would leave it attached.
    gtk_window_remove_accel_group(window_, accels_);
    g_object_unref(accels_);
  }
  bar_ = widget;
  shown_ = bar;
  accels_ = accels;
  gtk_box_pack_start(box_, bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(box_, bar_, 0);
  g_object_unref(widget);  // the box holds it now
  gtk_window_add_accel_group(window_, accels_);
  gtk_widget_show_all(bar_);
  return std::nullopt;
}

void MenuBarHost::on_activate(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<MenuBarHost*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  if (!id || !self->on_click) return;
  try {
    // The listener sees the item's own string, so it must copy an id it wants to keep after the
    // call.
    self->on_click(id);
  } catch (...) {
    // A click the page cannot hear is dropped; nothing unwinds into GTK.
  }
}

void MenuBarHost::on_edit(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<MenuBarHost*>(data);
  const auto* command = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEditKey));
  if (self->view_ && command) webkit_web_view_execute_editing_command(self->view_, command);
}

}  // namespace velisk::gtk
