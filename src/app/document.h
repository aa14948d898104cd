#pragma once
// Documents: texts opened from a file or pasted, held in AppState.documents
// under an id until the page closes them. A stored document never changes, and
// every job that works on one holds its own reference to it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "core/json/scan.h"
#include "core/lines/lines.h"
#include "core/result.h"
#include "core/text/byte_facts.h"
#include "core/text/encoding.h"

namespace velisk {

struct AppState;

struct Document {
  std::string name;  // the file name, or the name the page gave to pasted text
  std::string text;  // decoded, then composed (NFC)
  bool json = false;
  text::TextEncoding encoding = text::TextEncoding::utf8;  // utf8 for pasted text
  // What the scan that found the text to be JSON learnt of it, so that a run
  // does not scan it again; none for a text too long for it, or not loaded.
  std::shared_ptr<const json::JsonValueIndex> json_index{};
};

// What the page learns of a new document; only name, text, json flag (with
// its index) and encoding are kept in the Document itself.
struct DocInfo {
  std::uint32_t id = 0;
  std::string name;
  std::uint64_t size = 0;  // bytes of the source: the file's length, mark included
  text::TextEncoding encoding = text::TextEncoding::utf8;
  lines::EolKind eol = lines::EolKind::Lf;
  std::uint64_t lines = 0;
  bool json = false;
  std::uint64_t repaired = 0;
  bool normalized = false;
};

// {id, name, size, encoding, encodingLabel, eol, lines, kind, repaired, normalized}
void write_doc_info(std::string& out, const DocInfo& info);

// Composes the text, takes its census, tries it as JSON, draws a new id and
// stores the document. Fails only with `other` when a failed job broke the
// documents lock: the document is then not stored.
// `known`: the facts of the bytes the text was decoded from, when the text is
// those bytes (UTF-8, its mark apart, nothing repaired).
Result<DocInfo, AppError> load_document(AppState& state, std::string name, std::string text,
                                        text::TextEncoding encoding, std::uint64_t size, std::uint64_t repaired,
                                        const text::ByteFacts* known = nullptr);

// The shared document of an id; `notFound` when none has it (never loaded,
// or closed), `other` for a broken lock.
Result<std::shared_ptr<const Document>, AppError> get_document(AppState& state, std::uint32_t id);

// Removes the document and then every result made from it. No error for an
// id that names nothing; `other` only for a broken lock.
Status<AppError> close_document(AppState& state, std::uint32_t id);

// The last component of a path, separators at the end ignored; "fichier" when
// there is none (the root, a last component "..", an empty path).
std::string display_name(std::string_view path);

}  // namespace velisk
