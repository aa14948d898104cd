#include "shell/gtk/gtk_framework.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <thread>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "platform/curl/curl_updater.h"
#include "shell/gtk/app_scheme.h"
#include "shell/gtk/assets.h"
#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/close_key.h"
#include "shell/gtk/color_scheme.h"
#include "shell/gtk/desktop_id.h"
#include "shell/gtk/desktop_proxy.h"
#include "shell/gtk/file_dialogs.h"
#include "shell/gtk/file_drops.h"
#include "shell/gtk/gtk_clipboard.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/no_memory_replies.h"
#include "shell/gtk/page_loads.h"
#include "shell/gtk/page_policy.h"
#include "shell/gtk/page_redraw.h"
#include "shell/gtk/page_zoom.h"
#include "shell/gtk/recent_files.h"
#include "shell/gtk/single_instance.h"
#include "shell/gtk/web_view.h"
#include "shell/gtk/window_icon.h"
#include "shell/gtk/window_placement.h"

namespace velisk::gtk {
namespace {

// The system's default handler for the address, started without waiting for it.
class GtkUrlOpener final : public platform::UrlOpener {
 public:
  std::optional<std::string> open(const std::string& uri) override {
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
    g_object_unref(launch);
    if (opened) return std::nullopt;
    std::string reason = error ? error->message : "impossible d'ouvrir l'adresse";
    if (error) g_error_free(error);
    return reason;
  }
};

#ifdef VELISK_TEST_SHELL
// The automation session's browser name.
constexpr const char* kProgramName = "velisk-test-shell";
#endif

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
  } catch (...) {
    // Nothing may unwind into the main loop; the reply that a job owed is
    // answered by its own guard.
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

std::string paths_payload(const std::vector<std::string>& paths) {
  // A path that is not UTF-8 could never be named back by the page: it is left out
  // rather than passed on mangled.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& path : paths)
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) list.push_back(path);
  nlohmann::json payload = {{"paths", std::move(list)}};
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A posted call once read: the call to dispatch, or the rejection it gets.
struct ReadCall {
  std::uint64_t id = 0;
  platform::Call call;
  std::optional<std::string> rejection;
};

ReadCall read_call(PostedCall posted);

}  // namespace

struct GtkFramework::Impl final : platform::SetupContext {
  explicit Impl(GtkFramework& owner) : self(owner), main_thread(std::this_thread::get_id()) {}

  GtkFramework& self;
  const std::thread::id main_thread;
  bool automation = false;
  bool built = false;
  int exit_code = 0;

  platform::AppConfig config;
  platform::SetupHook setup;
  platform::InvokeHandler invoke;
  platform::DropListener window_drop;
  platform::DropListener webview_drop;
  std::unique_ptr<GtkDialogs> dialogs;
  std::unique_ptr<GtkClipboardService> clipboard;
  std::unique_ptr<GtkUrlOpener> url_opener;
  std::unique_ptr<platform::CurlUpdater> updater;
  std::unique_ptr<SingleInstance> instance;

  // Calls posted behind one whose long arguments are still being read.
  struct Arriving {
    std::optional<std::future<ReadCall>> reading;
    ReadCall read;
    std::jthread reader;
  };
  std::deque<Arriving> arriving;

  PageLoads loads;
  WebViewOptions view_options;
  FileDrops drops;
  MenuBarHost menu;
  GMainLoop* loop = nullptr;
  WebKitWebContext* context = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Made at the start: a shortage later finds it there.
  NoMemoryReplies no_memory{
      [this](std::uint64_t id) { evaluate_current(id, settle_script(id, false, platform::Shell::kNoMemoryReply)); }};

  const std::vector<platform::WindowConfig>& window_configs() const override { return config.windows; }
  std::optional<std::string> create_window(const platform::WindowConfig& window_config,
                                           const platform::WebViewEnvironment* environment) override;
  platform::Desktop& desktop() override { return self; }
  void on_menu_event(std::function<void(std::string_view id)> listener) override {
    menu.on_click = std::move(listener);
  }
  void exit(int code) override {
    exit_code = code;
    quit();
  }
  void on_close_request(std::function<void()> listener) override { close_request = std::move(listener); }
  std::function<void()> close_request;
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);

  void quit() {
    if (loop) g_main_loop_quit(loop);
  }

  // A later start of the program asks for the window.
  void present() {
    if (window) gtk_window_present(GTK_WINDOW(window));
  }

  void prepare_context();

  void evaluate(const std::string& script) {
    if (!view) return;  // the window is gone: nobody is left to answer
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // A reply or a channel message: one owed to an earlier load of the page has
  // no call left to settle.
  void evaluate_current(std::uint64_t number, const std::string& script) {
    if (loads.is_current(number)) evaluate(script);
  }

  void on_call(PostedCall posted);
  void dispatch(ReadCall read);
  // Dispatches the calls at the head of `arriving` whose arguments are read.
  void dispatch_arrived();
  void on_drop(const std::vector<std::string>& paths);

  static gboolean run_setup(gpointer data);
  static void on_window_destroyed(GtkWidget*, gpointer data);
#ifdef VELISK_TEST_SHELL
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data);
#endif
};

namespace {

// The call a posted message makes, or the rejection text it gets at once.
// Runs on any thread: it touches neither GTK nor the page.
ReadCall read_call(PostedCall posted) {
  ReadCall out;
  out.id = posted.id;
  if (!posted.cmd) {
    out.rejection = json_string(kBadCommandName);
    return out;
  }
  platform::Call& call = out.call;
  try {
    // Arguments that cannot be read travel with the call: the dispatcher
    // answers an unknown name first.
    if (posted.args_not_text) {
      call.id = posted.id;
      call.cmd = std::move(*posted.cmd);
      call.args_error = bad_args_text(call.cmd, "expected an object");
    } else if (auto made = make_call(posted.id, *posted.cmd, posted.args_json.value_or(std::string())); made) {
      call = std::move(*made);
    } else {
      call.id = posted.id;
      call.cmd = std::move(*posted.cmd);
      call.args_error = std::move(made.error());
    }
  } catch (const std::exception& e) {
    // Nothing of reading a call may unwind into the signal handler that
    // delivered it: the call gets its one answer instead.
    out.rejection = json_string(std::string("invalid command call: ") + e.what());
  }
  return out;
}

// Arguments this long are read on a thread of their own: reading a pasted
// text or an answer of many megabytes would hold the window still meanwhile.
constexpr std::size_t kArgsReadAside = std::size_t{256} * 1024;

}  // namespace

void GtkFramework::Impl::on_call(PostedCall posted) {
  const bool long_args = posted.args_json && posted.args_json->size() >= kArgsReadAside;
  if (!long_args && arriving.empty()) {
    dispatch(read_call(std::move(posted)));
    return;
  }
  // Calls are dispatched in the order the page made them: behind one whose
  // arguments are still being read, the others wait their turn.
  Arriving next;
  if (long_args) {
    std::promise<ReadCall> promise;
    next.reading = promise.get_future();
    // The thread is joined once its call is dispatched, or when the window
    // goes: by then it has nothing left but to end.
    next.reader = std::jthread([this, promise = std::move(promise), posted = std::move(posted)]() mutable {
      promise.set_value(read_call(std::move(posted)));
      self.post([this] { dispatch_arrived(); });
    });
  } else {
    next.read = read_call(std::move(posted));
  }
  arriving.push_back(std::move(next));
}

void GtkFramework::Impl::dispatch_arrived() {
  while (!arriving.empty()) {
    Arriving& head = arriving.front();
    if (head.reading) {
      if (head.reading->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
      head.read = head.reading->get();
    }
    ReadCall read = std::move(head.read);
    arriving.pop_front();
    dispatch(std::move(read));
  }
}

void GtkFramework::Impl::dispatch(ReadCall read) {
  const std::uint64_t id = read.id;
  if (read.rejection) {
    self.reply(id, false, *read.rejection);
    return;
  }
  const std::string cmd = read.call.cmd;
  bool handled = false;
  try {
    handled = invoke && invoke(std::move(read.call));
  } catch (...) {
    // The dispatcher's reply guard has answered the call while unwinding.
    return;
  }
  if (!handled) self.reply(id, false, json_string(platform::unknown_command_text(cmd)));
}

void GtkFramework::Impl::on_drop(const std::vector<std::string>& paths) {
  // The listeners admit the paths before the page hears of them and opens them.
  const platform::DropEvent event{paths};
  try {
    if (window_drop) window_drop(event);
    if (webview_drop) webview_drop(event);
  } catch (...) {
    return;  // nothing unwinds into GTK; a drop that was not admitted is not announced
  }
  self.emit("drag-drop", paths_payload(paths));
}

// The context serves the page from app://, refuses downloads, and, in the
// test build only, lets the driver in.
void GtkFramework::Impl::prepare_context() {
  // The page is the program's own: nothing of it is worth caching between runs.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(context);
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);
#ifdef VELISK_TEST_SHELL
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(Impl::on_automation_started), this);
  }
#endif
}

std::optional<std::string> GtkFramework::Impl::create_window(const platform::WindowConfig& window_config,
                                                             const platform::WebViewEnvironment* environment) {
  if (window) return std::string("une seule fenêtre est prise en charge");
  if (!is_page_document(window_config.url))
    return "la page de la fenêtre doit être servie par " + std::string(kPageOrigin);
  context = create_web_context(environment);
  prepare_context();

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), window_config.title.c_str());
  size_for_screen(GTK_WINDOW(window), window_config);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  if (instance) instance->adopt(GTK_WINDOW(window));

  view_options.controlled_by_automation = automation;
  view_options.loads = &loads;
  view_options.on_call = [this](PostedCall posted) { on_call(std::move(posted)); };
  view = create_web_view(context, view_options);
  drops.on_drag = [this](std::string_view event, const std::vector<std::string>& paths) {
    self.emit(event, paths_payload(paths));
  };
  drops.on_drop = [this](const std::vector<std::string>& paths) { on_drop(paths); };
  drops.watch(GTK_WIDGET(view));
  attach_page_zoom(GTK_WINDOW(window), view);
  attach_close_key(GTK_WINDOW(window));
  redraw_page_when_exposed(GTK_WINDOW(window), view);

  // The menu bar goes above the page once the setup builds it.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  menu.attach(GTK_WINDOW(window), GTK_BOX(box), view);
  webkit_web_view_load_uri(view, window_config.url.c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return std::nullopt;
}

gboolean GtkFramework::Impl::run_setup(gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (!impl->setup) return G_SOURCE_REMOVE;
  std::optional<std::string> error;
  try {
    error = impl->setup(*impl);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "erreur inconnue";
  }
  if (error) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error->c_str());
    impl->exit_code = 1;
    impl->quit();
  }
  return G_SOURCE_REMOVE;
}

// The window manager's close button (or its shortcut): the quit path decides.
gboolean GtkFramework::Impl::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (!impl->close_request) return FALSE;
  impl->close_request();
  return TRUE;
}

void GtkFramework::Impl::on_window_destroyed(GtkWidget*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->menu.detach();
  impl->view = nullptr;
  impl->window = nullptr;
  // Closing the main window ends the program.
  impl->quit();
}

#ifdef VELISK_TEST_SHELL
void GtkFramework::Impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProgramName);  // the session's browserName
  webkit_application_info_set_version(info, VELISK_VERSION_MAJOR, VELISK_VERSION_MINOR, VELISK_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

WebKitWebView* GtkFramework::Impl::on_automation_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the one window there is.
  return static_cast<Impl*>(data)->view;
}

void GtkFramework::allow_automation() { impl_->automation = true; }
#endif

GtkFramework::GtkFramework() : impl_(std::make_unique<Impl>(*this)) {}
GtkFramework::~GtkFramework() = default;

// The dialogs and the clipboard: the services that talk to the display.
void GtkFramework::add_dialog_service() {
  impl_->dialogs =
      std::make_unique<GtkDialogs>([impl = impl_.get()] { return impl->window ? GTK_WINDOW(impl->window) : nullptr; });
  impl_->clipboard = std::make_unique<GtkClipboardService>(*this);
}
void GtkFramework::add_url_opener() { impl_->url_opener = std::make_unique<GtkUrlOpener>(); }
// The system's trusted roots, the full size cap and bounds: the test seams stay
// unset. The desktop names the proxy; the commands that reach the updater run
// on the pool, so its blocking lookup never holds the main loop.
void GtkFramework::add_updater() {
  platform::CurlUpdaterOptions options;
  options.proxy_lookup = desktop_proxy_lookup();
  impl_->updater = std::make_unique<platform::CurlUpdater>(std::move(options));
}

void GtkFramework::on_window_event(platform::DropListener listener) { impl_->window_drop = std::move(listener); }
void GtkFramework::on_webview_event(platform::DropListener listener) { impl_->webview_drop = std::move(listener); }
void GtkFramework::set_setup_hook(platform::SetupHook hook) { impl_->setup = std::move(hook); }
void GtkFramework::set_invoke_handler(platform::InvokeHandler handler) { impl_->invoke = std::move(handler); }

platform::Dialogs* GtkFramework::dialogs() { return impl_->dialogs.get(); }
platform::Clipboard* GtkFramework::clipboard() { return impl_->clipboard.get(); }
platform::UrlOpener* GtkFramework::url_opener() { return impl_->url_opener.get(); }
platform::Updater* GtkFramework::updater() { return impl_->updater.get(); }
platform::Menu* GtkFramework::menu() { return &impl_->menu; }

std::optional<std::string> GtkFramework::build(const platform::AppConfig& config) {
  if (impl_->built) return std::string("l'application est déjà construite");
  // The window's class, and its application id on Wayland, name the desktop file.
  g_set_prgname(kDesktopId);
  g_set_application_name("Velisk");
  // No arguments are handed to GTK: the program reads none.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    if (!g_getenv("WAYLAND_DISPLAY") && (!display || !*display))
      return std::string("aucun affichage graphique (DISPLAY n'est pas défini)");
    return "impossible d'ouvrir l'affichage graphique " + std::string(display ? display : "");
  }
  // After GTK's start, which would capitalise the name for the class.
  gdk_set_program_class(kDesktopId);
  keep_recent_files_unwritten();
  follow_desktop_color_scheme();
  set_default_window_icon();
  if (!find_asset("/index.html")) return std::string("la page intégrée au programme est absente");
  if (!impl_->automation) {
    // WebKit would otherwise serve the page to its remote inspector, over a
    // local TCP port, whenever these are set in the environment, developer
    // extras off or not.
    for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_PIPE"})
      g_unsetenv(name);
  }
  impl_->config = config;
  impl_->built = true;
  return std::nullopt;
}

int GtkFramework::run() {
  if (!impl_->built) return 1;
  // Before the window exists: a start that finds the program already running
  // has that one show its window, and ends here without a window of its own.
  impl_->instance = std::make_unique<SingleInstance>(kDesktopId, [impl = impl_.get()] { impl->present(); });
  if (impl_->instance->forwarded()) return 0;
  // Not gtk_main: as it ends, gtk_main writes the desktop's recent-files list
  // (recent_files.h). What else it does then is done here: the clipboard's
  // last copy, when its owner allows it, goes to the clipboard manager.
  impl_->loop = g_main_loop_new(nullptr, FALSE);
  // The setup hook runs once, on this thread, as soon as the loop starts.
  g_idle_add_full(G_PRIORITY_HIGH, Impl::run_setup, impl_.get(), nullptr);
  g_main_loop_run(impl_->loop);
  g_main_loop_unref(impl_->loop);
  impl_->loop = nullptr;
  impl_->instance->release();
  if (impl_->dialogs) impl_->dialogs->settle_recent_files();
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  return impl_->exit_code;
}

void GtkFramework::post(std::function<void()> fn) {
  // Always queued on the default context, from any thread, and never waited for.
  // Not g_main_context_invoke: it runs fn at once on the calling thread whenever
  // that thread owns or can acquire the context (the main thread itself, or a
  // worker while the loop is not running), and GTK must only be touched here.
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, boxed, free_posted);
}

bool GtkFramework::on_main_thread() const { return std::this_thread::get_id() == impl_->main_thread; }

// These belong to the main thread; a caller elsewhere is put there rather than
// let near WebKit. The script is written where the answer is made: a large
// reply is escaped on the worker, and the main thread only hands it over.
void GtkFramework::reply(std::uint64_t call_id, bool ok, const std::string& json) {
  std::string script = settle_script(call_id, ok, json);
  if (!on_main_thread()) {
    post([this, call_id, script = std::move(script)] { impl_->evaluate_current(call_id, script); });
    return;
  }
  impl_->evaluate_current(call_id, script);
}

void GtkFramework::quit() { impl_->exit(0); }

void GtkFramework::reply_no_memory(std::uint64_t call_id) noexcept { impl_->no_memory.add(call_id); }

void GtkFramework::channel_message(std::uint64_t channel, const std::string& json) {
  std::string script = channel_script(channel, json);
  if (!on_main_thread()) {
    post([this, channel, script = std::move(script)] { impl_->evaluate_current(channel, script); });
    return;
  }
  impl_->evaluate_current(channel, script);
}

void GtkFramework::emit(std::string_view event, const std::string& payload_json) {
  if (!on_main_thread()) {
    post([this, name = std::string(event), payload_json] { emit(name, payload_json); });
    return;
  }
  impl_->evaluate(event_script(event, payload_json));
}

}  // namespace velisk::gtk
