#include "shell/gtk/color_scheme.h"

#include <gtk/gtk.h>

namespace velisk::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// A portal that does not answer by then is taken as absent.
constexpr int kReadTimeoutMs = 5000;

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

struct Follower {
  gboolean gtk_own = FALSE;  // GTK's setting before the portal spoke
  GDBusConnection* bus = nullptr;
};

Follower& follower() {
  static Follower f;  // lives for the run, as the bus subscription does
  return f;
}

void apply(guint32 scheme) {
  const gboolean dark = scheme == 1 ? TRUE : scheme == 2 ? FALSE : follower().gtk_own;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  gboolean now = FALSE;
  g_object_get(settings, kPreferDark, &now, nullptr);
  if (now != dark) g_object_set(settings, kPreferDark, dark, nullptr);
}

// Read wraps the value in one variant, older portals in two; anything but a
// 32-bit unsigned integer inside is no answer.
void apply_value(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) apply(g_variant_get_uint32(inner));
  g_variant_unref(inner);
}

void on_read(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    g_clear_error(&error);  // no portal, or no such setting: GTK's own stands
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  apply_value(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (g_strcmp0(space, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) apply_value(value);
  g_variant_unref(value);
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    g_clear_error(&error);  // no session bus: GTK's own setting stands
    return;
  }
  follower().bus = bus;
  // Subscribed before the first read, so that a change between the two is not lost.
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettings, "SettingChanged", kPortalPath, kAppearance,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_changed, nullptr, nullptr);
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettings, "Read",
                         g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, on_read, nullptr);
}

}  // namespace

void follow_desktop_color_scheme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings) g_object_get(settings, kPreferDark, &follower().gtk_own, nullptr);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
}

}  // namespace velisk::gtk
