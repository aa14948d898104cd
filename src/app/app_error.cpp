#include "app/app_error.h"

#include <cerrno>
#include <cstring>

#include "core/json/json_writer.h"

namespace velisk {

IoError IoError::from_errno(int err) {
  IoError e;
  e.os_code = err;
  if (err == ENOENT || err == ENOTDIR)
    e.kind = Kind::NotFound;
  else if (err == EACCES || err == EPERM)
    e.kind = Kind::PermissionDenied;
  else
    e.kind = Kind::Other;
  return e;
}

IoError IoError::program(Kind kind, std::string message) {
  IoError e;
  e.kind = kind;
  e.message = std::move(message);
  return e;
}

AppError AppError::bad_json(std::uint64_t position) {
  AppError e(ErrorCode::badJson);
  e.position_ = position;
  return e;
}

AppError AppError::from_io(const IoError& error) {
  switch (error.kind) {
    case IoError::Kind::NotFound: return AppError(ErrorCode::fileNotFound);
    case IoError::Kind::PermissionDenied: return AppError(ErrorCode::permissionDenied);
    default: break;
  }
  if (error.os_code == 0) return io(error.message);
  char buf[256];
  // GNU strerror_r returns the message, which may or may not be in buf.
  const char* msg = strerror_r(error.os_code, buf, sizeof buf);
  return io(std::string(msg) + " (os error " + std::to_string(error.os_code) + ")");
}

std::string_view error_code_name(ErrorCode code) {
  switch (code) {
    case ErrorCode::fileNotFound: return "fileNotFound";
    case ErrorCode::permissionDenied: return "permissionDenied";
    case ErrorCode::io: return "io";
    case ErrorCode::notFound: return "notFound";
    case ErrorCode::pathNotAllowed: return "pathNotAllowed";
    case ErrorCode::cancelled: return "cancelled";
    case ErrorCode::needPassword: return "needPassword";
    case ErrorCode::wrongPassword: return "wrongPassword";
    case ErrorCode::emptyPassword: return "emptyPassword";
    case ErrorCode::corrupted: return "corrupted";
    case ErrorCode::badTable: return "badTable";
    case ErrorCode::badJson: return "badJson";
    case ErrorCode::badProfile: return "badProfile";
    case ErrorCode::tooBig: return "tooBig";
    case ErrorCode::clipboard: return "clipboard";
    case ErrorCode::irregularPending: return "irregularPending";
    case ErrorCode::unrecognizedPending: return "unrecognizedPending";
    case ErrorCode::updaterNotConfigured: return "updaterNotConfigured";
    case ErrorCode::update: return "update";
    case ErrorCode::noColumns: return "noColumns";
    case ErrorCode::other: return "other";
  }
  return "other";
}

std::string_view AppError::code_name() const { return error_code_name(code_); }

std::string AppError::detail() const {
  switch (code_) {
    case ErrorCode::fileNotFound: return "fichier introuvable";
    case ErrorCode::permissionDenied: return "accès refusé";
    case ErrorCode::io: return "erreur de lecture ou d'écriture : " + text_;
    case ErrorCode::notFound: return "élément introuvable";
    case ErrorCode::pathNotAllowed: return "fichier non choisi par l'utilisateur pendant cette session";
    case ErrorCode::cancelled: return "opération annulée";
    case ErrorCode::needPassword: return "mot de passe requis";
    case ErrorCode::wrongPassword: return "mot de passe incorrect";
    case ErrorCode::emptyPassword: return "mot de passe vide";
    case ErrorCode::corrupted: return "fichier chiffré endommagé";
    case ErrorCode::badTable: return "ce fichier n'est pas une table de correspondance";
    case ErrorCode::badJson: return "JSON invalide (position " + std::to_string(position_) + ")";
    case ErrorCode::badProfile: return "profil invalide : " + text_;
    // A refusal other than the clipboard's says what was too big.
    case ErrorCode::tooBig: return text_.empty() ? "texte trop volumineux pour le presse-papiers" : text_;
    case ErrorCode::clipboard: return "copie dans le presse-papiers impossible : " + text_;
    case ErrorCode::irregularPending:
      return "lignes non conformes : choisissez de les retirer ou de les garder avant d'exporter";
    case ErrorCode::unrecognizedPending:
      return "cellules MAC/IP non reconnues : choisissez de les remplacer ou de les garder avant "
             "d'exporter";
    case ErrorCode::updaterNotConfigured: return "mises à jour pas encore configurées";
    case ErrorCode::update: return "mise à jour impossible : " + text_;
    case ErrorCode::noColumns: return "ce fichier n'a pas de colonnes";
    case ErrorCode::other: return text_;
  }
  return text_;
}

void AppError::serialize(std::string& out) const {
  json::ObjectWriter obj(out);
  json::write_string(obj.key("code"), code_name());
  json::write_string(obj.key("detail"), detail());
  obj.end();
}

std::string AppError::to_json() const {
  std::string out;
  serialize(out);
  return out;
}

}  // namespace velisk
