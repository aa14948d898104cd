#pragma once
// Desktop services the commands reach through these interfaces only. The
// product links the GTK implementations; the harness and the tests link fakes.
#include "platform/shell.h"

namespace velisk::platform {

// Native open, save and folder dialogs.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
};

// Opens an address in the user's browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
};

// Fetches, verifies and starts a signed update of the program.
class Updater {
 public:
  virtual ~Updater() = default;
};

// What a command may use of the desktop. A service not registered is null.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual Shell& shell() = 0;
  virtual Dialogs* dialogs() = 0;
  virtual UrlOpener* url_opener() = 0;
  virtual Updater* updater() = 0;
};

}  // namespace velisk::platform
