#include "app/document.h"

#include "app/app_state.h"
#include "app/stored_result.h"
#include "core/engine/document_text.h"
#include "core/json/json_writer.h"

namespace velisk {

void write_doc_info(std::string& out, const DocInfo& info) {
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("id"), info.id);
  json::write_string(obj.key("name"), info.name);
  json::write_u64(obj.key("size"), info.size);
  json::write_string(obj.key("encoding"), text::encoding_json_name(info.encoding));
  json::write_string(obj.key("encodingLabel"), text::encoding_label(info.encoding));
  json::write_string(obj.key("eol"), lines::eol_name(info.eol));
  json::write_u64(obj.key("lines"), info.lines);
  json::write_string(obj.key("kind"), info.json ? "json" : "text");
  json::write_u64(obj.key("repaired"), info.repaired);
  json::write_bool(obj.key("normalized"), info.normalized);
  obj.end();
}

Result<DocInfo, AppError> load_document(AppState& state, std::string name, std::string text,
                                        text::TextEncoding encoding, std::uint64_t size, std::uint64_t repaired,
                                        const text::ByteFacts* known) {
  engine::DocumentFacts facts = engine::prepare_document_text(text, known);
  DocInfo info;
  info.id = state.new_id();
  info.name = name;
  info.size = size;
  info.encoding = encoding;
  info.eol = facts.census.kind;
  info.lines = facts.census.lines;
  info.json = facts.json;
  info.repaired = repaired;
  info.normalized = facts.normalized;

  auto doc = std::make_shared<const Document>(
      Document{std::move(name), std::move(text), facts.json, encoding, KeptJsonIndex(std::move(facts.json_index))});
  // The map's node is made before the lock: inserting it then allocates
  // nothing, and a shortage leaves the documents as they were.
  std::map<std::uint32_t, std::shared_ptr<const Document>> made;
  made.emplace(info.id, std::move(doc));
  auto docs = state.documents.lock();
  if (!docs) return Err{std::move(docs.error())};
  (*docs)->insert(made.extract(made.begin()));
  return info;
}

Result<std::shared_ptr<const Document>, AppError> get_document(AppState& state, std::uint32_t id) {
  std::shared_ptr<const Document> doc;
  {
    auto docs = state.documents.lock();
    if (!docs) return Err{std::move(docs.error())};
    const auto it = (*docs)->find(id);
    if (it == (*docs)->end()) return Err{AppError(ErrorCode::notFound)};
    doc = it->second;
  }
  return doc;
}

Status<AppError> close_document(AppState& state, std::uint32_t id) {
  // A job still running on the document keeps its own reference, so the text
  // is freed only after it, and outside every lock.
  std::shared_ptr<const Document> closed;
  {
    auto docs = state.documents.lock();
    if (!docs) return Err{std::move(docs.error())};
    const auto it = (*docs)->find(id);
    if (it != (*docs)->end()) {
      closed = std::move(it->second);
      (*docs)->erase(it);
    }
  }
  // The document goes first, its results after: a run stores its result and
  // then looks the document up again, so one of the two removes that result.
  auto results = state.results.lock();
  if (!results) return Err{std::move(results.error())};
  std::erase_if(**results, [id](const auto& entry) { return entry.second && entry.second->doc_id == id; });
  return ok_unit;
}

std::string display_name(std::string_view path) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last == ".") {
      path.remove_suffix(1);
      continue;
    }
    if (last.empty() || last == "..") return "fichier";
    return std::string(last);
  }
}

}  // namespace velisk
