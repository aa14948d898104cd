#pragma once
// Files chosen in the program's dialogs are kept out of the desktop's list of
// recently used files even when the dialog runs in another process. The
// file-chooser portal records every file it hands over in that list itself,
// out of reach of this process's GTK (recent_files.h), and a moment after it
// answers: GTK writes the list on a short timer of its own. So for a while
// after each dialog, every change of the list is looked at and the chosen
// files that it did not name before the dialog are taken out again. What it
// named before stays, another program's entry for the same file included.
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velisk::gtk {

class ChosenFilesWatch {
 public:
  // How long after a dialog the lists are looked after.
  static constexpr unsigned kWatchSeconds = 20;
  // How long an answer may still be on its way to the list as the program ends.
  static constexpr int kSettleMs = 2000;

  // `lists`: the lists to keep the chosen files out of (recent_list_paths()).
  // Main thread only, with the default main context running.
  explicit ChosenFilesWatch(std::vector<std::string> lists);
  ~ChosenFilesWatch();
  ChosenFilesWatch(const ChosenFilesWatch&) = delete;
  ChosenFilesWatch& operator=(const ChosenFilesWatch&) = delete;

  // For each list, the files it names.
  using Listed = std::vector<std::set<std::string>>;

  // As a dialog opens: what the lists name then, but for the files that this
  // watch already keeps out of them.
  Listed before_dialog() const;
  // As the dialog answers with `uris`: those that were not listed before are
  // taken out now, and again whenever a list changes in the next kWatchSeconds.
  void after_dialog(const Listed& before, const std::vector<std::string>& uris);
  // As the program ends: a file chosen a moment ago may not be in the list
  // yet, so the lists are looked at again until every answer is kSettleMs old.
  void settle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velisk::gtk
