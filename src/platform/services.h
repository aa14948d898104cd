#pragma once
// Desktop services the commands reach through these interfaces only. The
// product links the GTK implementations; the harness and the tests link fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/menu/menu_model.h"
#include "core/result.h"
#include "platform/shell.h"

namespace velisk::platform {

// One entry of a dialog's type list: its label and the extensions it shows,
// without the dot, passed on unchanged ("*" stands for every file).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

enum class DialogKind { openFile, openFiles, saveFile, folder };

struct DialogRequest {
  DialogKind kind = DialogKind::openFile;
  std::string title;
  std::vector<FileFilter> filters;  // none for a folder dialog
  std::string default_name;         // the proposed file name of a save dialog
};

// One chosen item as the dialog reports it: a file-system path, or a file URL.
struct DialogItem {
  std::string value;
  bool is_url = false;
};

// Native open, save and folder dialogs, each in front of the main window when
// there is one, and blocking input to it.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Called on the main thread only; returns at once. When the dialog is shown,
  // `done` runs once, later, on the main thread, with the chosen items in the
  // dialog's order (none when the user cancelled). Answers false, and never
  // calls `done`, when no dialog can be shown.
  virtual bool show(DialogRequest request, std::function<void(std::vector<DialogItem>)> done) {
    (void)request;
    (void)done;
    return false;
  }
};

// Opens an address in the user's browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Main thread. Hands `uri` to the system's default handler for it and returns
  // without waiting for that program; the reason when it cannot be handed over.
  virtual std::optional<std::string> open(const std::string& uri) = 0;
};

// The main window's native menu bar.
class Menu {
 public:
  virtual ~Menu() = default;
  // Main thread. Shows `bar`, with its shortcuts, in place of the bar shown
  // until now, of which nothing stays; the reason when it cannot be built, and
  // the bar shown until now stays.
  virtual std::optional<std::string> set_menu(const menu::MenuBar& bar) = 0;
};

// Where updates come from: the feed's HTTPS address and the minisign public key
// that signs every package.
struct UpdateConfig {
  std::string feed_url;
  std::string pubkey;
};

// A release that the feed offers and that is newer than the running program.
struct OfferedUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::string url;        // where the package is downloaded from
  std::string file_name;  // the package's name in the manifest and its signature
  std::uint64_t size = 0;
  std::string signature;  // the minisign signature file
};

// Told every received chunk of a download, before it is kept: its length and
// the length the server announced, if any.
using ChunkListener = std::function<void(std::uint64_t bytes, std::optional<std::uint64_t> total)>;

// Fetches, verifies and starts a signed update of the program. Both calls block
// the calling worker thread; an error is the message the user is shown.
class Updater {
 public:
  virtual ~Updater() = default;
  // Reads the feed's manifest: the release on offer, or nothing when it is not
  // newer than the running program.
  virtual Result<std::optional<OfferedUpdate>, std::string> check(const UpdateConfig& config) = 0;
  // Downloads the package, verifies it with the configured key and starts its
  // installer; the process then ends with exit code 0, so this returns only
  // with the reason it failed.
  virtual std::string install(const UpdateConfig& config, const OfferedUpdate& offer,
                              const ChunkListener& on_chunk) = 0;
};

// The system clipboard. A copy is marked secret for clipboard managers and
// stays in this process until another program takes the clipboard over.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Called from a pool thread, never from the main thread: the text is handed
  // to the main thread, and the call waits for it. Answers the reason on
  // failure, nothing on success.
  virtual std::optional<std::string> set_text(std::string text) = 0;
};

// What a command may use of the desktop. A service not registered is null.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual Shell& shell() = 0;
  virtual Dialogs* dialogs() = 0;
  virtual UrlOpener* url_opener() = 0;
  virtual Updater* updater() = 0;
  virtual Clipboard* clipboard() { return nullptr; }
  virtual Menu* menu() { return nullptr; }
  // Ends the program as closing its window would, without asking (the page
  // asked); a desktop without a window of its own does nothing.
  virtual void quit() {}
};

}  // namespace velisk::platform
