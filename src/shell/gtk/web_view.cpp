#include "shell/gtk/web_view.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/random.h"
#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/desktop_id.h"
#include "shell/gtk/page_policy.h"

namespace velisk::gtk {
namespace {

struct ViewState {
  const WebViewOptions* options = nullptr;
};

// A token no other document can guess: 128 bits from the system's generator.
std::string fresh_token() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::fill_random(bytes))
    for (auto& b : bytes) b = static_cast<std::uint8_t>(g_random_int());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const auto b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0xF]);
  }
  return token;
}

// Why a token rather than the view's address: WebKitGTK 4.1 tells the handler
// neither the frame nor the document a message comes from, and the view's
// address stays ours while an error page or a frame inside the page posts.
// The token is stamped into the bridge script of each load, and that script is
// injected only into the top frame of the page's own documents; what posts
// without it is not heard.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  try {
    auto call = read_posted_call(webkit_javascript_result_get_js_value(result), *state->options->loads);
    if (call && state->options->on_call) state->options->on_call(std::move(*call));
  } catch (...) {
    // Nothing unwinds into GLib's signal emission; a call that was read has
    // been answered by on_call's own guard.
  }
}

// Every load gets its own stamp before its document starts: the script is
// replaced when the load starts, before the load's request reaches the app://
// scheme, so the new script is in the web process before the document is. The
// new stamp counts once the document is committed; until then the document on
// show keeps being heard and answered.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  PageLoads& loads = *state->options->loads;
  if (event == WEBKIT_LOAD_STARTED) {
    const auto& load = loads.start(fresh_token());
    const std::string script = stamped_bootstrap_script(load.token, load.first);
    const char* const page_only[] = {"app://localhost/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only, nullptr);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_remove_all_scripts(content);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    loads.commit();
  }
}

// WebKit would show its own error page, which runs without the page's policy.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // No reload and no history: a document started again loses what it holds,
    // while the answers owed to the one it replaced are still on their way.
    bool refused = !uri || !is_page_document(uri);
    switch (webkit_navigation_action_get_navigation_type(action)) {
      case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      case WEBKIT_NAVIGATION_TYPE_RELOAD:
      case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: refused = true; break;
      default: break;
    }
    if (refused) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page's context menu keeps its editing items but loses reload and history:
// a reloaded page would restart its call ids while replies to the old page are
// still on their way.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  std::vector<WebKitContextMenuItem*> drop;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: drop.push_back(item); break;
      default: break;
    }
  }
  for (auto* item : drop) webkit_context_menu_remove(menu, item);
  // Only separators left: show no menu at all.
  bool any = false;
  for (GList* l = webkit_context_menu_get_items(menu); l && !any; l = l->next)
    any = !webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(l->data));
  return any ? FALSE : TRUE;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_close(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

void free_view_state(gpointer data, GClosure*) { delete static_cast<ViewState*>(data); }

}  // namespace

WebKitWebContext* create_web_context(const platform::WebViewEnvironment* environment) {
  if (!environment) return WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
  WebKitWebContext* context = nullptr;
  if (environment->data_dir.empty()) {
    context = WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
  } else {
    // What can be thrown away goes where the desktop keeps caches
    // ($XDG_CACHE_HOME, else ~/.cache), under the program's desktop name.
    gchar* cache = g_build_filename(g_get_user_cache_dir(), kDesktopId, nullptr);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", environment->data_dir.c_str(), "base-cache-directory",
                                        cache, nullptr);
    g_free(cache);
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
  }
  if (!environment->language.empty()) {
    const gchar* languages[] = {environment->language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
  }
  return context;
}

WebKitWebView* create_web_view(WebKitWebContext* context, const WebViewOptions& options) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // The bridge script is added for each load (on_load_changed).
  WebKitUserContentManager* content = webkit_user_content_manager_new();

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            options.controlled_by_automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  auto* state = new ViewState{&options};
  const std::string signal = "script-message-received::" + std::string(kBridgeHandler);
  g_signal_connect_data(webkit_web_view_get_user_content_manager(view), signal.c_str(), G_CALLBACK(on_script_message),
                        state, free_view_state, GConnectFlags{});
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler(webkit_web_view_get_user_content_manager(view),
                                                              handler.c_str());

  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
  return view;
}

}  // namespace velisk::gtk
