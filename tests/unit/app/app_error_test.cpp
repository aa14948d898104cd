/*
 * Pins the error text sent to the user interface: the JSON of each code, the code names, and the
 * mapping from system errors. The first test compares whole strings, so a change of wording,
 * accent or punctuation fails here. The second walks the codes by number and again through the
 * VELISK_ERROR_CODES list, so that a new code without a name or with a repeated one is caught. The
 * last two follow an I/O error from its errno or program-made form into an AppError.
 */
#include "app/app_error.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

namespace velisk {
namespace {

TEST(AppErrorTest, EveryCodeSerialisesItsCodeThenItsDetail) {
  struct Case {
    AppError error;
    const char* json;
  };
  // The io, badProfile, clipboard and update details put the caller's text after a fixed
  // beginning, while `other` sends the caller's text alone, even when it is empty. Accented
  // letters go out as they are; quotes and line breaks are escaped. The badJson rows need the `j`
  // delimiter because their text contains a parenthesis followed by a quote, which would end a
  // plain raw string.
  const Case cases[] = {
      {AppError(ErrorCode::fileNotFound), R"({"code":"fileNotFound","detail":"fichier introuvable"})"},
      {AppError(ErrorCode::permissionDenied), R"({"code":"permissionDenied","detail":"accès refusé"})"},
      {AppError::io("disque plein"), R"({"code":"io","detail":"erreur de lecture ou d'écriture : disque plein"})"},
      {AppError(ErrorCode::notFound), R"({"code":"notFound","detail":"élément introuvable"})"},
      {AppError(ErrorCode::pathNotAllowed),
       R"({"code":"pathNotAllowed","detail":"fichier non choisi par l'utilisateur pendant cette session"})"},
      {AppError(ErrorCode::cancelled), R"({"code":"cancelled","detail":"opération annulée"})"},
      {AppError(ErrorCode::needPassword), R"({"code":"needPassword","detail":"mot de passe requis"})"},
      {AppError(ErrorCode::wrongPassword), R"({"code":"wrongPassword","detail":"mot de passe incorrect"})"},
      {AppError(ErrorCode::emptyPassword), R"({"code":"emptyPassword","detail":"mot de passe vide"})"},
      {AppError(ErrorCode::corrupted), R"({"code":"corrupted","detail":"fichier chiffré endommagé"})"},
      {AppError(ErrorCode::badTable),
       R"({"code":"badTable","detail":"ce fichier n'est pas une table de correspondance"})"},
      {AppError::bad_json(0), R"j({"code":"badJson","detail":"JSON invalide (position 0)"})j"},
      {AppError::bad_json(1234567), R"j({"code":"badJson","detail":"JSON invalide (position 1234567)"})j"},
      {AppError::bad_profile("x"), R"({"code":"badProfile","detail":"profil invalide : x"})"},
      {AppError(ErrorCode::tooBig), R"({"code":"tooBig","detail":"texte trop volumineux pour le presse-papiers"})"},
      {AppError::clipboard("occupé"),
       R"({"code":"clipboard","detail":"copie dans le presse-papiers impossible : occupé"})"},
      {AppError(ErrorCode::irregularPending),
       R"({"code":"irregularPending","detail":"lignes non conformes : choisissez de les retirer ou de les garder avant d'exporter"})"},
      {AppError(ErrorCode::unrecognizedPending),
       R"({"code":"unrecognizedPending","detail":"cellules MAC/IP non reconnues : choisissez de les remplacer ou de les garder avant d'exporter"})"},
      {AppError(ErrorCode::updaterNotConfigured),
       R"({"code":"updaterNotConfigured","detail":"mises à jour pas encore configurées"})"},
      {AppError::update("réseau"), R"({"code":"update","detail":"mise à jour impossible : réseau"})"},
      {AppError(ErrorCode::noColumns), R"({"code":"noColumns","detail":"ce fichier n'a pas de colonnes"})"},
      {AppError::other(""), R"({"code":"other","detail":""})"},
      {AppError::other("a \"quoted\"\ntext"), R"({"code":"other","detail":"a \"quoted\"\ntext"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_json(), c.json);
}

TEST(AppErrorTest, EveryCodeHasOneRowWithItsOwnWireName) {
  std::set<std::string_view> names;
  // The cast relies on the codes being numbered from 0 without gaps up to error_code_count, the
  // first number that is not a code.
  for (std::size_t i = 0; i < error_code_count; ++i) {
    const auto code = static_cast<ErrorCode>(i);
    const std::string_view name = error_code_name(code);
    EXPECT_FALSE(name.empty()) << i;
    // insert gives false in `second` when the name is already in the set, which is how two codes
    // that share a name are found.
    EXPECT_TRUE(names.insert(name).second) << name;
    // Only the generic code may send nothing but its own text.
    if (code != ErrorCode::other) {
      EXPECT_FALSE(AppError(code).detail().empty()) << name;
    }
  }
  EXPECT_EQ(names.size(), error_code_count);
// The list macro expands this once for each row. `#name` turns the enumerator into text, so the
// name sent must be spelled exactly like the enumerator; the other two parameters are taken only
// to match the shape of a row.
#define VELISK_CHECK_ROW(name, form, wording) EXPECT_EQ(error_code_name(ErrorCode::name), #name);
  VELISK_ERROR_CODES(VELISK_CHECK_ROW)
#undef VELISK_CHECK_ROW
  EXPECT_EQ(error_code_name(static_cast<ErrorCode>(error_code_count)), "other");
}

TEST(AppErrorTest, FromIoMapsTheSystemErrorKinds) {
  EXPECT_EQ(AppError::from_errno(ENOENT), AppError(ErrorCode::fileNotFound));
  // ENOTDIR means that a part of the path is not a directory, so the file cannot exist there and
  // the user gets the same answer as for ENOENT.
  EXPECT_EQ(AppError::from_errno(ENOTDIR), AppError(ErrorCode::fileNotFound));
  EXPECT_EQ(AppError::from_errno(EACCES), AppError(ErrorCode::permissionDenied));
  EXPECT_EQ(AppError::from_errno(EPERM), AppError(ErrorCode::permissionDenied));

  // A full disk has no code of its own and falls back to `io`. The expected text is built with
  // strerror because the system's wording differs between platforms, as can the number in the
  // suffix.
  const AppError full = AppError::from_errno(ENOSPC);
  EXPECT_EQ(full.code(), ErrorCode::io);
  EXPECT_EQ(full.detail(), std::string("erreur de lecture ou d'écriture : ") + std::strerror(ENOSPC) + " (os error " +
                               std::to_string(ENOSPC) + ")");
}

TEST(AppErrorTest, ProgramBuiltIoErrorsKeepTheirMessageWithoutSuffix) {
  // An error made by the program has no errno, so there is no `(os error N)` to add. Its kind
  // still chooses the code: NotFound becomes fileNotFound rather than `io`.
  const auto e = AppError::from_io(IoError::program(IoError::Kind::InvalidInput, "nom de fichier manquant"));
  EXPECT_EQ(e.detail(), "erreur de lecture ou d'écriture : nom de fichier manquant");
  EXPECT_EQ(AppError::from_io(IoError::program(IoError::Kind::NotFound, "x")), AppError(ErrorCode::fileNotFound));
}

}  // namespace
}  // namespace velisk
