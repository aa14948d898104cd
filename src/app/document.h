#pragma once
// Documents: texts opened from a file or pasted, held in AppState.documents
// under an id until the page closes them. A stored document never changes, and
// every job that works on one holds its own reference to it (its kept JSON
// index apart, which the first run takes).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_error.h"
#include "core/json/scan.h"
#include "core/lines/lines.h"
#include "core/result.h"
#include "core/text/byte_facts.h"
#include "core/text/encoding.h"

namespace velisk {

struct AppState;

// The index a JSON document kept from the scan that recognised it, for the
// first run on it to take: a run lets go of the index before it builds its
// output, so that the index does not stay beside the output. Later runs, and
// listings after the run, scan the text again.
class KeptJsonIndex {
 public:
  KeptJsonIndex() = default;
  explicit KeptJsonIndex(std::shared_ptr<const json::JsonValueIndex> index) : index_(std::move(index)) {}
  KeptJsonIndex(KeptJsonIndex&& other) noexcept : index_(other.take()) {}
  KeptJsonIndex& operator=(KeptJsonIndex&& other) noexcept {
    auto index = other.take();
    const std::lock_guard lock(mutex_);
    index_ = std::move(index);
    return *this;
  }

  // The index, still kept (none once taken).
  std::shared_ptr<const json::JsonValueIndex> get() const {
    const std::lock_guard lock(mutex_);
    return index_;
  }
  // The index, no longer kept: only one caller gets it.
  std::shared_ptr<const json::JsonValueIndex> take() const {
    const std::lock_guard lock(mutex_);
    return std::exchange(index_, nullptr);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const json::JsonValueIndex> index_;
};

struct Document {
  std::string name;  // the file name, or the name the page gave to pasted text
  std::string text;  // decoded, then composed (NFC)
  bool json = false;
  text::TextEncoding encoding = text::TextEncoding::utf8;  // utf8 for pasted text
  // What the scan that found the text to be JSON learnt of it, so that the
  // first run does not scan it again; none for a text too long for it, or not
  // loaded. Only this cache changes in a stored document.
  KeptJsonIndex json_index{};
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
