#pragma once
// Every error code, one row each: the enum value (also its wire name), how the
// detail is built and the French wording it starts from. The enum, the names
// and the details all come from these rows, and the page's test reads them to
// check that each code has a message, so a new code is one row here and one
// message per language on the page.
//
// Forms: Fixed (the wording alone), Cause (the wording, " : " and the cause the
// error carries; the wording holds no " : ", so the page finds the cause at
// the first one), Position (the wording and the byte position), TextOr (the
// error's own text, or the wording when it has none), Text (the text alone).
#define VELISK_ERROR_CODES(X)                                                                                      \
  X(fileNotFound, Fixed, "fichier introuvable")                                                                    \
  X(permissionDenied, Fixed, "accès refusé")                                                                       \
  X(io, Cause, "erreur de lecture ou d'écriture")                                                                  \
  X(notFound, Fixed, "élément introuvable")                                                                        \
  X(pathNotAllowed, Fixed, "fichier non choisi par l'utilisateur pendant cette session")                           \
  X(cancelled, Fixed, "opération annulée")                                                                         \
  X(needPassword, Fixed, "mot de passe requis")                                                                    \
  X(wrongPassword, Fixed, "mot de passe incorrect")                                                                \
  X(emptyPassword, Fixed, "mot de passe vide")                                                                     \
  X(corrupted, Fixed, "fichier chiffré endommagé")                                                                 \
  X(badTable, Fixed, "ce fichier n'est pas une table de correspondance")                                           \
  X(badJson, Position, "JSON invalide")                                                                            \
  X(badProfile, Cause, "profil invalide")                                                                          \
  /* A refusal other than the clipboard's says what was too big. */                                                \
  X(tooBig, TextOr, "texte trop volumineux pour le presse-papiers")                                                \
  X(clipboard, Cause, "copie dans le presse-papiers impossible")                                                   \
  X(irregularPending, Fixed, "lignes non conformes : choisissez de les retirer ou de les garder avant d'exporter") \
  X(unrecognizedPending, Fixed,                                                                                    \
    "cellules MAC/IP non reconnues : choisissez de les remplacer ou de les garder avant d'exporter")               \
  X(updaterNotConfigured, Fixed, "mises à jour pas encore configurées")                                            \
  X(update, Cause, "mise à jour impossible")                                                                       \
  X(noColumns, Fixed, "ce fichier n'a pas de colonnes")                                                            \
  X(other, Text, "")
