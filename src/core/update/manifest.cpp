/*
 * Reads the update feed's JSON into a Manifest, member by member, and stops at the first one that
 * is missing, of the wrong type or malformed, with a reason in French. The version and the file
 * name are checked for their form too, while the URL and the signature are only required to be
 * strings.
 */
#include "core/update/manifest.h"

#include <nlohmann/json.hpp>

namespace velisk::update {
namespace {

Err<std::string> bad(std::string_view why) { return Err{"manifeste illisible : " + std::string(why)}; }

// Null means the member is absent. The pointer looks into the object itself, so it holds only
// while that document lives.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  // Refusing a leading dot rules out "." and ".." as well, and the characters allowed below do not
  // include '/'.
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

Result<Manifest, std::string> read_manifest(std::string_view json) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return bad("JSON invalide");
  if (!doc.is_object()) return bad("objet attendu");

  Manifest m;
  const auto* version = member(doc, "version");
  if (!version || !version->is_string()) return bad("version absente");
  m.version = version->get<std::string>();
  const auto parsed = parse_version(m.version);
  if (!parsed) return bad("version non numérique");
  m.parsed = *parsed;

  const auto* file = member(doc, "file");
  if (!file || !file->is_string()) return bad("nom de fichier absent");
  m.file_name = file->get<std::string>();
  if (!is_plain_file_name(m.file_name)) return bad("nom de fichier invalide");

  const auto* url = member(doc, "url");
  if (!url || !url->is_string()) return bad("adresse absente");
  m.url = url->get<std::string>();

  const auto* size = member(doc, "size");
  // A negative or fractional number is not stored as unsigned, so -1 and 1.5 are refused here,
  // while 0 passes.
  if (!size || !size->is_number_unsigned()) return bad("taille absente");
  m.size = size->get<std::uint64_t>();

  if (const auto* notes = member(doc, "notes"); notes && !notes->is_null()) {
    if (!notes->is_string()) return bad("notes illisibles");
    m.notes = notes->get<std::string>();
  }

  const auto* signature = member(doc, "signature");
  if (!signature || !signature->is_string()) return bad("signature absente");
  m.signature = signature->get<std::string>();
  return m;
}

}  // namespace velisk::update
