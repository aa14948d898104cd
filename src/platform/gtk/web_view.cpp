/*
 * Creates the web view that shows the application's page and keeps it on that page.
 * create_web_view injects the bridge script, builds the view and connects the signal handlers;
 * from then on WebKit's callbacks do the work. A message from the page goes through
 * on_script_message, which checks the view's address and the id, then hands a PostedCall to the
 * `on_call` of the options. The other handlers decide on navigation, new windows, the context
 * menu, permissions and closing.
 */
#include "platform/gtk/web_view.h"

#include <vector>
#include <cmath>
#include <string_view>

#include "platform/gtk/bridge_protocol.h"
#include "platform/gtk/page_policy.h"

namespace velisk::gtk {
namespace {

// What the message handler needs, both pointers borrowed. The options aren't copied, so the
// caller's object must live as long as messages can arrive.
struct ViewState {
  WebKitWebView* view = nullptr;
  const WebViewOptions* options = nullptr;
};

// `present` tells a missing property from one of the wrong type: undefined or null gives false and
// no text, 42 gives true and no text, "x" gives true and the text.
std::optional<std::string> string_property(JSCValue* object, const char* name, bool& present) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  present = !jsc_value_is_undefined(value) && !jsc_value_is_null(value);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  g_object_unref(value);
  return text;
}

// {id, cmd, args} from the bootstrap script; a message without a usable id
// cannot be answered and is dropped, anything else goes on to be checked.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  const char* uri = webkit_web_view_get_uri(state->view);
  if (!uri || !is_page_uri(uri)) return;
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(message)) return;

  JSCValue* id_value = jsc_value_object_get_property(message, "id");
  const bool has_id = jsc_value_is_number(id_value);
  const double id = has_id ? jsc_value_to_double(id_value) : -1;
  g_object_unref(id_value);
  // The test is written as a negated range so that NaN fails it too. The upper bound is 2^53 - 1,
  // up to which a double holds every integer exactly; 1.5 is stopped by the floor. Only then is
  // the cast to an integer below well defined.
  if (!has_id || !(id >= 0 && id <= 9007199254740991.0) || std::floor(id) != id) return;

  PostedCall call;
  call.id = static_cast<std::uint64_t>(id);
  bool present = false;
  call.cmd = string_property(message, "cmd", present);
  call.args_json = string_property(message, "args", present);
  // Arguments of 42 set this flag, while absent ones leave it false with no text, so the receiver
  // can reject the first and accept the second.
  call.args_not_text = present && !call.args_json;
  if (state->options->on_call) state->options->on_call(std::move(call));
}

// TRUE means the decision was made here; FALSE leaves it to WebKit's default handling, as for page
// addresses and for response decisions.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !is_page_uri(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// Null tells WebKit that no view is made for a window the page asks to open.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page's context menu keeps its editing items but loses reload and history:
// a reloaded page would restart its call ids while replies to the old page are
// still on their way.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // Items are collected first and removed after the walk, since a removal changes the list that
  // `l` is stepping through.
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
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        drop.push_back(item);
        break;
      default:
        break;
    }
  }
  for (auto* item : drop) webkit_context_menu_remove(menu, item);
  // Only separators left: show no menu at all.
  bool any = false;
  for (GList* l = webkit_context_menu_get_items(menu); l && !any; l = l->next)
    any = !webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(l->data));
  // TRUE keeps the menu from showing: if Reload and Back were the only items, nothing is left.
  return any ? FALSE : TRUE;
}

// Requests such as location or camera access are refused without asking the user.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Runs when the page calls window.close(). For a view outside any window, gtk_widget_get_toplevel
// returns a widget that is no toplevel, hence the check. Destroying the window sends no
// delete-event.
void on_close(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

// GLib calls this when the signal's closure goes away, so the state lives exactly as long as the
// connection.
void free_view_state(gpointer data, GClosure*) { delete static_cast<ViewState*>(data); }

}  // namespace

// The view comes back with a floating reference, which the container it is added to takes over.
WebKitWebView* create_web_view(WebKitWebContext* context, const WebViewOptions& options) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string bootstrap(bridge_bootstrap_script());
  // The bootstrap goes only into the top frame and only at these addresses, so a frame inside the
  // page doesn't get the bridge object.
  const char* const page_only[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(bootstrap.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only,
                                                    nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The context, the content manager and the automation flag can be set only at construction, so
  // they are passed here.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            options.controlled_by_automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  auto* state = new ViewState{view, &options};
  const std::string signal = "script-message-received::" + std::string(kBridgeHandler);
  // Connected before the handler is registered, so that no message can arrive unheard. The
  // signal's detail limits it to messages for this one handler name.
  g_signal_connect_data(webkit_web_view_get_user_content_manager(view), signal.c_str(),
                        G_CALLBACK(on_script_message), state, free_view_state, GConnectFlags{});
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler(webkit_web_view_get_user_content_manager(view),
                                                              handler.c_str());

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
  return view;
}

}  // namespace velisk::gtk
