#include "shell/gtk/single_instance.h"

#include <utility>

namespace velisk::gtk {

SingleInstance::SingleInstance(const char* id, std::function<void()> activated) : activated_(std::move(activated)) {
  // GtkApplication rather than a bare GApplication: a later start passes on the
  // desktop's startup notification, so the launcher stops waiting and the window
  // may take the focus. The application is only registered, never run: its run
  // would end by writing the desktop's recent-files list (recent_files.h).
  app_ = gtk_application_new(id, G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    // The bus is there but refused (another process holds the name without
    // answering as an application): this start runs on its own, as with no
    // bus. The unregistered application is dropped: a window added to it
    // would be refused with a critical warning.
    g_clear_error(&error);
    g_clear_object(&app_);
    return;
  }
  if (!g_application_get_is_remote(G_APPLICATION(app_))) return;
  forwarded_ = true;
  g_application_activate(G_APPLICATION(app_));
  // The call is sent without waiting for an answer: it must have left before
  // this process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_)))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::adopt(GtkWindow* window) {
  if (app_ && !forwarded_) gtk_window_set_application(window, app_);
}

void SingleInstance::release() {
  if (!app_) return;
  GApplication* app = G_APPLICATION(app_);
  gchar* id = g_strdup(g_application_get_application_id(app));
  GDBusConnection* bus = nullptr;
  if (!forwarded_ && g_application_get_is_registered(app)) {
    bus = g_application_get_dbus_connection(app);
    if (bus) g_object_ref(bus);
  }
  g_object_unref(app_);
  app_ = nullptr;
  if (bus) {
    // Said outright rather than left to the bus noticing the process is gone.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", id),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
  }
  g_free(id);
}

void SingleInstance::on_activate(GApplication*, gpointer data) {
  auto* self = static_cast<SingleInstance*>(data);
  if (self->activated_) self->activated_();
}

}  // namespace velisk::gtk
