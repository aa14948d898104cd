#include "shell/gtk/gtk_clipboard.h"

#include <future>
#include <memory>
#include <utility>

#include <gtk/gtk.h>

#include "core/mapping/secret_buffer.h"

namespace velisk::gtk {
namespace {

// UTF-8 targets get the text's bytes as they are; GTK's own conversion would
// give text/plain CR LF line ends. STRING (Latin-1) and TEXT have X11's own
// encodings, which GTK writes.
constexpr guint kUtf8Info = 1;
constexpr guint kLegacyInfo = 2;
constexpr guint kHintInfo = 3;
constexpr char kHintTarget[] = "x-kde-passwordManagerHint";
constexpr char kHintValue[] = "secret";

constexpr const char* kNoDisplayText = "aucun affichage graphique";
constexpr const char* kRefusedText = "le presse-papiers a refusé la copie";
constexpr const char* kGoneText = "le programme se termine";

// The copy, owned by the clipboard from a successful set until it is cleared.
struct HeldText {
  std::string text;
};

void give_data(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
  const auto* held = static_cast<const HeldText*>(owner);
  const GdkAtom target = gtk_selection_data_get_target(data);
  switch (info) {
    case kUtf8Info:
      gtk_selection_data_set(data, target, 8, reinterpret_cast<const guchar*>(held->text.data()),
                             static_cast<gint>(held->text.size()));
      break;
    case kLegacyInfo: gtk_selection_data_set_text(data, held->text.data(), static_cast<gint>(held->text.size())); break;
    case kHintInfo:
      gtk_selection_data_set(data, target, 8, reinterpret_cast<const guchar*>(kHintValue), sizeof kHintValue - 1);
      break;
    default: break;
  }
}

void clear_data(GtkClipboard*, gpointer owner) {
  auto* held = static_cast<HeldText*>(owner);
  wipe_string(held->text);
  delete held;
}

}  // namespace

std::optional<std::string> put_on_clipboard(std::string text) {
  GdkDisplay* display = gdk_display_get_default();
  GtkClipboard* clipboard = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
  if (clipboard == nullptr) {
    wipe_string(text);
    return std::string(kNoDisplayText);
  }
  static GtkTargetEntry targets[] = {
      {const_cast<gchar*>("UTF8_STRING"), 0, kUtf8Info}, {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kUtf8Info},
      {const_cast<gchar*>("TEXT"), 0, kLegacyInfo},      {const_cast<gchar*>("STRING"), 0, kLegacyInfo},
      {const_cast<gchar*>("text/plain"), 0, kUtf8Info},  {const_cast<gchar*>(kHintTarget), 0, kHintInfo},
  };
  auto* held = new HeldText{std::move(text)};
  // On success the clipboard owns `held` and frees it in clear_data; on failure
  // the callbacks are never called.
  if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), give_data, clear_data, held)) {
    clear_data(clipboard, held);
    return std::string(kRefusedText);
  }
  return std::nullopt;
}

std::optional<std::string> GtkClipboardService::set_text(std::string text) {
  // The posted work holds the only promise: when the loop drops it unrun (the
  // program is ending) the wait below ends with a broken promise.
  auto done = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = done->get_future();
  shell_.post([done, text = std::move(text)]() mutable { done->set_value(put_on_clipboard(std::move(text))); });
  done.reset();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::string(kGoneText);
  }
}

}  // namespace velisk::gtk
