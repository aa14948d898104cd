/*
 * Ties the web view's zoom level to key presses on the window and to an entry in the page's
 * localStorage. A zoom key sets the level at once, then a script stores it. Each committed load
 * runs another script that reads the entry back, and its result arrives later in on_stored_read,
 * which sets the level. No level is kept here: the view itself holds it between key presses.
 */
#include "shell/gtk/page_zoom.h"

#include <string>

#include <jsc/jsc.h>

namespace velisk::gtk {
namespace {

// The page's own prefix for what it remembers (ui/src/app/storage.js).
constexpr const char* kStoredKey = "veilmaskwright.zoom";

// g_ascii_formatd writes a point in every locale: 1.1 becomes "1.10", never "1,10".
std::string level_text(double level) {
  char buffer[16];
  g_ascii_formatd(buffer, sizeof buffer, "%.2f", level);
  return buffer;
}

void run_in_page(WebKitWebView* view, const std::string& script, GAsyncReadyCallback done = nullptr) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, done, nullptr);
}

// Level 1.0 is stored as no entry at all, which on_stored_read turns back into 1.0.
void store(WebKitWebView* view, double level) {
  const std::string key = std::string("'") + kStoredKey + "'";
  // A locked-down storage forgets the level, as the page forgets its choices.
  run_in_page(view, level == 1.0 ? "try { localStorage.removeItem(" + key + "); } catch {}"
                                 : "try { localStorage.setItem(" + key + ", '" + level_text(level) + "'); } catch {}");
}

void on_stored_read(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  if (!value) {
    g_clear_error(&error);
    return;
  }
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    webkit_web_view_set_zoom_level(view, stored_zoom_level(text));
    g_free(text);
  } else {
    // The script gives null both for a missing entry and for storage that threw.
    webkit_web_view_set_zoom_level(view, 1.0);
  }
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Before the commit, the script would still run in the document about to be replaced.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  run_in_page(view,
              std::string("(() => { try { return localStorage.getItem('") + kStoredKey +
                  "'); } catch { return null; } })()",
              on_stored_read);
}

// -1, 0 or +1 for the zoom keys, 2 for any other key.
int zoom_step(const GdkEventKey* event) {
  // The mask leaves out Caps Lock and Num Lock. Shift is not tested, so Ctrl+Shift with the "+"
  // key still zooms in.
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((mods & GDK_CONTROL_MASK) == 0 || (mods & (GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0) return 2;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: return 1;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: return -1;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: return 0;
    default: break;
  }
  // Keyboards that give the digits with Shift (French AZERTY) still reach
  // Ctrl+0 on the key that carries the 0.
  guint shifted = 0;
  // The key is translated again as if only Shift were held: a key that gives "à" alone and "0"
  // with Shift returns 0 here.
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
                                          event->hardware_keycode, GDK_SHIFT_MASK, event->group, &shifted, nullptr,
                                          nullptr, nullptr) &&
      shifted == GDK_KEY_0)
    return 0;
  return 2;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  const int step = zoom_step(event);
  // FALSE lets the key travel on to the page; a zoom key ends here with TRUE.
  if (step == 2) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(data);
  const double level = next_zoom_level(webkit_web_view_get_zoom_level(view), step);
  webkit_web_view_set_zoom_level(view, level);
  store(view, level);
  return TRUE;
}

}  // namespace

void attach_page_zoom(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace velisk::gtk
