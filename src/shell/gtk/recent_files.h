#pragma once
// The desktop's list of recently used files (recently-used.xbel in the user's
// data folder) must not learn where the program's tables, results and restored
// answers are, and must keep every other program's entries.
//
// GTK's file chooser adds each chosen file to GTK's recent-files manager, which
// writes the list from its "changed" class handler, and once more as gtk_main
// ends. GTK's own switch ("gtk-recent-files-enabled" off) does not help: the
// chooser marks the list changed all the same, and a list written with the
// switch off is written empty, every other program's entries gone. So the
// class handler is made to write nothing, and the program runs a main loop of
// its own rather than gtk_main (GtkFramework::run): the manager keeps what it
// is given in memory for this run's dialogs, and the file is left as it is.
// A dialog run by the file-chooser portal records its files from the portal's
// own process: chosen_files_watch.h takes those out again.
namespace velisk::gtk {

// Once GTK is initialised, before any dialog exists. The manager also never
// opens what is not a regular file at the list's path (a FIFO would block it).
void keep_recent_files_unwritten();

}  // namespace velisk::gtk
