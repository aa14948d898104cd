#pragma once
// What a new document reports of its text: canonical composition, the
// line-ending census and whether the text is JSON.
#include <memory>
#include <string>
#include <string_view>

#include "core/json/scan.h"
#include "core/lines/lines.h"
#include "core/text/byte_facts.h"

namespace velisk::engine {

struct DocumentFacts {
  bool normalized = false;  // composition changed the text
  lines::EolCensus census;  // of the composed text
  bool json = false;
  // What the scan that found the text to be JSON learnt of it, for the runs
  // on it; none for a text longer than the index takes.
  std::shared_ptr<const json::JsonValueIndex> json_index;
};

// Composes `text` in place (NFC; an unchanged text is not copied), then reads
// its line endings and tries it as JSON. `known`, when given, are the facts
// of the bytes the text was decoded from, which are the text itself or the
// text after a UTF-8 mark: what they settle is not scanned again.
DocumentFacts prepare_document_text(std::string& text, const text::ByteFacts* known = nullptr);

// The text is taken as JSON when, after its leading White_Space characters, it
// begins with "{" or "[" and the JSON scanner accepts the whole text.
bool recognise_json(std::string_view text);

// As recognise_json; `index`, when given, receives the scan's index of a JSON
// text short enough for one (and is left empty otherwise).
bool recognise_json(std::string_view text, std::shared_ptr<const json::JsonValueIndex>* index);

}  // namespace velisk::engine
