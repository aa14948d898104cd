/*
 * Builds the menu bar as a tree of plain values, in French or English. Small helpers each make one
 * kind of entry, and build_menu nests them, taking most texts from one constant table through
 * menu_label. Nothing is remembered between calls: the language and the update setting are baked
 * into the labels, so a change of either shows only in a newly built bar.
 */
#include "core/menu/menu_model.h"

#include <utility>

namespace velisk::menu {
namespace {

// The views point at string literals, which last as long as the program, so a label can be handed
// out without a copy.
struct Label {
  std::string_view id;
  std::string_view fr;
  std::string_view en;
};

// Searched from the top, so ids must be unique: a second row with the same id would never be
// found. Some rows name a submenu, and the two update_auto rows are two states of one entry, so
// not every id here is also the id of a menu item.
constexpr Label kLabels[] = {
    {"file", "&Fichier", "&File"},
    {"open", "Ouvrir des fichiers…", "Open files…"},
    {"paste", "Coller du texte…", "Paste text…"},
    {"save", "Enregistrer le résultat…", "Save result…"},
    {"new_project", "Nouveau projet (table vide)", "New project (empty table)"},
    {"import_table", "Ouvrir une table de correspondance…", "Open a mapping table…"},
    {"export_table", "Enregistrer la table de correspondance…", "Save the mapping table…"},
    {"quit", "Quitter", "Quit"},
    {"edit", "&Édition", "&Edit"},
    {"undo", "Annuler le dernier réglage (Ctrl+Z)", "Undo setting change (Ctrl+Z)"},
    {"redo", "Rétablir (Ctrl+Y)", "Redo (Ctrl+Y)"},
    {"copy_result", "Copier le résultat", "Copy result"},
    {"tools", "&Outils", "&Tools"},
    {"view_anonymize", "Pseudonymiser", "Pseudonymize"},
    {"view_reidentify", "Retour arrière (vraies valeurs)", "Restore real values"},
    {"view_words", "Mots à remplacer", "Words to replace"},
    {"view_profiles", "Profils", "Profiles"},
    {"view_table", "Voir la table de correspondance", "View mapping table"},
    {"view", "&Affichage", "&View"},
    {"language", "Langue", "Language"},
    {"theme", "Thème", "Theme"},
    {"theme_system", "Selon le système", "Follow system"},
    {"theme_light", "Clair", "Light"},
    {"theme_dark", "Sombre", "Dark"},
    {"help", "&Aide", "&Help"},
    {"guide", "Guide d'utilisation", "User guide"},
    {"about", "À propos de Velisk", "About Velisk"},
    {"update_check", "Vérifier les mises à jour maintenant…", "Check for updates now…"},
    {"update_auto_on", "✓ Vérifier les mises à jour au démarrage", "✓ Check for updates at startup"},
    {"update_auto_off", "   Vérifier les mises à jour au démarrage", "   Check for updates at startup"},
};

// Leaves the kind and the edit action at their defaults. An empty accelerator means the entry has
// no shortcut.
MenuItem item(std::string_view id, std::string label, std::string_view accelerator = {}) {
  MenuItem m;
  m.id = std::string(id);
  m.label = std::move(label);
  m.accelerator = std::string(accelerator);
  return m;
}

MenuItem separator() {
  MenuItem m;
  m.kind = MenuItem::Kind::separator;
  return m;
}

// Sets no id: the action in edit is what tells such an entry from one made by item.
MenuItem editing(EditAction action, std::string_view label, std::string_view accelerator) {
  MenuItem m;
  m.label = std::string(label);
  m.accelerator = std::string(accelerator);
  m.edit = action;
  return m;
}

// Takes the finished children by value and moves them in, so inner submenus are built before the
// outer one, as language and theme are inside view.
MenuItem submenu(std::string_view label, std::vector<MenuItem> children) {
  MenuItem m;
  m.kind = MenuItem::Kind::submenu;
  m.label = std::string(label);
  m.children = std::move(children);
  return m;
}

// The mark is part of the label text, not a separate state. With lang "en", "English" gets
// kCheckOn in front and "Français" gets kCheckOff.
std::string checked(bool on, std::string_view text) {
  std::string label(on ? kCheckOn : kCheckOff);
  label += text;
  return label;
}

}  // namespace

// Only the exact text "en" selects English; any other language falls back to French, so "quit"
// gives "Quit" for "en" and "Quitter" for "de".
std::string_view menu_label(std::string_view lang, std::string_view id) {
  for (const auto& label : kLabels)
    if (label.id == id) return lang == "en" ? label.en : label.fr;
  // An id without a row shows as a question mark in the menu instead of failing.
  return "?";
}

// The order of the push_back calls is the order of the menus in the bar. Ids are the same in both
// languages, so code that reacts to an id need not know the language.
MenuBar build_menu(std::string_view lang, bool auto_update) {
  const auto l = [lang](std::string_view id) { return std::string(menu_label(lang, id)); };
  // One id serves as both the item's id and the key of its label, so it needs a row in kLabels.
  // For "en", labelled("open", "CmdOrCtrl+O") gives the id "open" with the label "Open files…".
  const auto labelled = [&](std::string_view id, std::string_view accelerator = {}) {
    return item(id, l(id), accelerator);
  };
  MenuBar bar;
  bar.submenus.push_back(submenu(l("file"), {
                                                labelled("open", "CmdOrCtrl+O"),
                                                labelled("paste"),
                                                labelled("save", "CmdOrCtrl+S"),
                                                separator(),
                                                item("new_project", lang == "en" ? "New project (empty table)"
                                                                                 : "Nouveau projet (table vide)"),
                                                labelled("import_table"),
                                                labelled("export_table"),
                                                separator(),
                                                labelled("quit", "CmdOrCtrl+Q"),
                                            }));
  // Undo and redo carry no shortcut: Ctrl+Z and Ctrl+Y belong to the page.
  bar.submenus.push_back(submenu(l("edit"), {
                                                labelled("undo"),
                                                labelled("redo"),
                                                separator(),
                                                editing(EditAction::cut, "Cu&t", "CmdOrCtrl+X"),
                                                editing(EditAction::copy, "&Copy", "CmdOrCtrl+C"),
                                                editing(EditAction::paste, "&Paste", "CmdOrCtrl+V"),
                                                editing(EditAction::select_all, "Select &All", "CmdOrCtrl+A"),
                                                separator(),
                                                labelled("copy_result"),
                                            }));
  // The digits follow the order of the entries by hand: moving a view means renumbering its
  // shortcut too.
  bar.submenus.push_back(submenu(l("tools"), {
                                                 labelled("view_anonymize", "CmdOrCtrl+1"),
                                                 labelled("view_reidentify", "CmdOrCtrl+2"),
                                                 labelled("view_words", "CmdOrCtrl+3"),
                                                 labelled("view_profiles", "CmdOrCtrl+4"),
                                                 separator(),
                                                 labelled("view_table"),
                                             }));
  // Language names are written out because each stays in its own language whatever lang is, and
  // each needs its mark worked out. The theme entries carry no mark, since the current theme is
  // not passed in.
  bar.submenus.push_back(submenu(l("view"), {
                                                submenu(l("language"),
                                                        {
                                                            item("lang_fr", checked(lang == "fr", "Français")),
                                                            item("lang_en", checked(lang == "en", "English")),
                                                        }),
                                                submenu(l("theme"), {labelled("theme_system"), labelled("theme_light"),
                                                                     labelled("theme_dark")}),
                                            }));
  // The id update_auto stays the same in both states and only the label differs, so the id alone
  // does not tell whether the setting was on.
  bar.submenus.push_back(
      submenu(l("help"), {
                             labelled("guide", "F1"),
                             separator(),
                             labelled("about"),
                             separator(),
                             labelled("update_check"),
                             item("update_auto", l(auto_update ? "update_auto_on" : "update_auto_off")),
                         }));
  return bar;
}

}  // namespace velisk::menu
