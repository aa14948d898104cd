/*
 * Checks the menu bar built for a language and an update flag, the lookup of labels by id, and the
 * helpers that rewrite labels and shortcuts into another notation. A built bar is flattened into
 * lines of text and compared whole with a French or an English listing, so a moved, renamed or
 * missing entry shows up as a differing line. The French listing serves twice: for "fr" itself,
 * and as the expected bar for unknown languages, where only the mark on the language items
 * differs.
 */
#include "core/menu/menu_model.h"

#include <gtest/gtest.h>

#include "core/menu/menu_text.h"

namespace velisk::menu {
namespace {

// One line per entry, indented by depth: "[label]" for a submenu, "---" for a
// separator, "id | label | shortcut" for an item ("*cut" etc. for editing ones).
void outline(const std::vector<MenuItem>& items, const std::string& indent, std::vector<std::string>& out) {
  // Indexed by the numeric value of the EditAction, so the names must stand in the order of its
  // enumerators, and a new action needs a name here.
  static constexpr const char* kEdit[] = {"", "*cut", "*copy", "*paste", "*select_all"};
  for (const auto& m : items) {
    if (m.kind == MenuItem::Kind::separator) {
      out.push_back(indent + "---");
    } else if (m.kind == MenuItem::Kind::submenu) {
      out.push_back(indent + "[" + m.label + "]");
      // Children come directly after their parent's line, two spaces deeper: "[Langue]" inside
      // "[&Affichage]" puts its own items at four spaces.
      outline(m.children, indent + "  ", out);
    } else {
      // The star keeps the editing Paste apart from the File menu's item whose id is "paste"; both
      // occur in one bar. For an editing entry the action decides the name and the id is not
      // looked at.
      const std::string id = m.edit == EditAction::none ? m.id : kEdit[static_cast<int>(m.edit)];
      out.push_back(indent + id + " | " + m.label + " | " + m.accelerator);
    }
  }
}

std::vector<std::string> outline(const MenuBar& bar) {
  std::vector<std::string> out;
  outline(bar.submenus, "", out);
  return out;
}

// Expected with the update flag off, so the last label starts with three spaces where the check
// mark would be. Tests address rows 29 and 30, the language items, by index: an entry added above
// them shifts those numbers.
const std::vector<std::string> kFrench = {
    "[&Fichier]",
    "  open | Ouvrir des fichiers… | CmdOrCtrl+O",
    "  paste | Coller du texte… | ",
    "  save | Enregistrer le résultat… | CmdOrCtrl+S",
    "  ---",
    "  new_project | Nouveau projet (table vide) | ",
    "  import_table | Ouvrir une table de correspondance… | ",
    "  export_table | Enregistrer la table de correspondance… | ",
    "  ---",
    "  quit | Quitter | CmdOrCtrl+Q",
    "[&Édition]",
    "  undo | Annuler le dernier réglage (Ctrl+Z) | ",
    "  redo | Rétablir (Ctrl+Y) | ",
    "  ---",
    "  *cut | Cu&t | CmdOrCtrl+X",
    "  *copy | &Copy | CmdOrCtrl+C",
    "  *paste | &Paste | CmdOrCtrl+V",
    "  *select_all | Select &All | CmdOrCtrl+A",
    "  ---",
    "  copy_result | Copier le résultat | ",
    "[&Outils]",
    "  view_anonymize | Pseudonymiser | CmdOrCtrl+1",
    "  view_reidentify | Retour arrière (vraies valeurs) | CmdOrCtrl+2",
    "  view_words | Mots à remplacer | CmdOrCtrl+3",
    "  view_profiles | Profils | CmdOrCtrl+4",
    "  ---",
    "  view_table | Voir la table de correspondance | ",
    "[&Affichage]",
    "  [Langue]",
    "    lang_fr | ✓ Français | ",
    "    lang_en |    English | ",
    "  [Thème]",
    "    theme_system | Selon le système | ",
    "    theme_light | Clair | ",
    "    theme_dark | Sombre | ",
    "[&Aide]",
    "  guide | Guide d'utilisation | F1",
    "  ---",
    "  about | À propos de Velisk | ",
    "  ---",
    "  update_check | Vérifier les mises à jour maintenant… | ",
    "  update_auto |    Vérifier les mises à jour au démarrage | ",
};

// Expected with the update flag on. The four editing entries carry the same English labels as in
// the French listing.
const std::vector<std::string> kEnglish = {
    "[&File]",
    "  open | Open files… | CmdOrCtrl+O",
    "  paste | Paste text… | ",
    "  save | Save result… | CmdOrCtrl+S",
    "  ---",
    "  new_project | New project (empty table) | ",
    "  import_table | Open a mapping table… | ",
    "  export_table | Save the mapping table… | ",
    "  ---",
    "  quit | Quit | CmdOrCtrl+Q",
    "[&Edit]",
    "  undo | Undo setting change (Ctrl+Z) | ",
    "  redo | Redo (Ctrl+Y) | ",
    "  ---",
    "  *cut | Cu&t | CmdOrCtrl+X",
    "  *copy | &Copy | CmdOrCtrl+C",
    "  *paste | &Paste | CmdOrCtrl+V",
    "  *select_all | Select &All | CmdOrCtrl+A",
    "  ---",
    "  copy_result | Copy result | ",
    "[&Tools]",
    "  view_anonymize | Pseudonymize | CmdOrCtrl+1",
    "  view_reidentify | Restore real values | CmdOrCtrl+2",
    "  view_words | Words to replace | CmdOrCtrl+3",
    "  view_profiles | Profiles | CmdOrCtrl+4",
    "  ---",
    "  view_table | View mapping table | ",
    "[&View]",
    "  [Language]",
    "    lang_fr |    Français | ",
    "    lang_en | ✓ English | ",
    "  [Theme]",
    "    theme_system | Follow system | ",
    "    theme_light | Light | ",
    "    theme_dark | Dark | ",
    "[&Help]",
    "  guide | User guide | F1",
    "  ---",
    "  about | About Velisk | ",
    "  ---",
    "  update_check | Check for updates now… | ",
    "  update_auto | ✓ Check for updates at startup | ",
};

TEST(MenuModelTest, TheBarInBothLanguages) {
  EXPECT_EQ(outline(build_menu("fr", false)), kFrench);
  EXPECT_EQ(outline(build_menu("en", true)), kEnglish);
}

TEST(MenuModelTest, OtherLanguagesGetFrenchWithNeitherLanguageMarked) {
  // Language codes match exactly: another case, a region suffix or a trailing space is enough to
  // miss, so even "fr " leaves Français unmarked.
  for (const char* lang : {"de", "EN", "", "en-US", "fr "}) {
    auto lines = outline(build_menu(lang, false));
    EXPECT_EQ(lines[0], "[&Fichier]") << lang;
    EXPECT_EQ(lines[29], "    lang_fr |    Français | ") << lang;
    EXPECT_EQ(lines[30], "    lang_en |    English | ") << lang;
    // Row 29 is the one row that may differ from the French listing. Once checked, it is
    // overwritten so that the rest can be compared in one go.
    lines[29] = kFrench[29];
    EXPECT_EQ(lines, kFrench) << lang;
  }
}

TEST(MenuModelTest, TheUpdateItemCarriesTheCheckPrefix) {
  struct Case {
    const char* lang;
    bool on;
    const char* label;
  };
  const Case cases[] = {
      {"fr", true, "✓ Vérifier les mises à jour au démarrage"},
      {"fr", false, "   Vérifier les mises à jour au démarrage"},
      {"en", true, "✓ Check for updates at startup"},
      {"en", false, "   Check for updates at startup"},
  };
  for (const auto& c : cases) {
    const auto bar = build_menu(c.lang, c.on);
    // Relies on the update item being the last entry of the last submenu; anything added after it
    // has to change this lookup.
    EXPECT_EQ(bar.submenus.back().children.back().label, c.label) << c.lang << c.on;
  }
}

// Label ids are not the same set as item ids. The update item has one label id per state, while
// "lang_fr", an item id in the bar, has no label here and gives "?". An unknown language falls
// back to French, as it does for the bar.
TEST(MenuModelTest, LabelsByIdWithAQuestionMarkForUnknownIds) {
  EXPECT_EQ(menu_label("en", "update_auto_on"), "✓ Check for updates at startup");
  EXPECT_EQ(menu_label("fr", "update_auto_off"), "   Vérifier les mises à jour au démarrage");
  EXPECT_EQ(menu_label("de", "view"), "&Affichage");
  EXPECT_EQ(menu_label("fr", "lang_fr"), "?");
  EXPECT_EQ(menu_label("en", "nope"), "?");
}

// A literal underscore is doubled, since a single one would now mark a mnemonic, and "&&" becomes
// one plain ampersand. An ampersand at the very end has no letter to mark and stays.
TEST(MenuTextTest, MnemonicsInUnderscoreNotation) {
  const std::pair<const char*, const char*> cases[] = {
      {"&Fichier", "_Fichier"},
      {"Cu&t", "Cu_t"},
      {"Select &All", "Select _All"},
      {"&Édition", "_Édition"},
      {"a_b", "a__b"},
      {"R&&D", "R&D"},
      {"trailing&", "trailing&"},
      {"Guide d'utilisation", "Guide d'utilisation"},
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(underscore_mnemonic(label), expected) << label;
}

// The letter after the modifier is lowered, O to o, while a key without the modifier, such as F1,
// keeps its case.
TEST(MenuTextTest, ShortcutsInPrimaryNotation) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+O", "<Primary>o"},
      {"CmdOrCtrl+1", "<Primary>1"},
      {"F1", "F1"},
      {"", ""},
  };
  for (const auto& [accelerator, expected] : cases)
    EXPECT_EQ(primary_accelerator(accelerator), expected) << accelerator;
}

}  // namespace
}  // namespace velisk::menu
