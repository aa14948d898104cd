#pragma once
// What a new document reports of its text: canonical composition, the
// line-ending census and whether the text is JSON.
#include <string>
#include <string_view>

#include "core/lines/lines.h"
#include "core/text/byte_facts.h"

namespace velisk::engine {

struct DocumentFacts {
  bool normalized = false;  // composition changed the text
  lines::EolCensus census;  // of the composed text
  bool json = false;
};

// Composes `text` in place (NFC; an unchanged text is not copied), then reads
// its line endings and tries it as JSON. `known`, when given, are the facts
// of the bytes the text was decoded from, which are the text itself or the
// text after a UTF-8 mark: what they settle is not scanned again.
DocumentFacts prepare_document_text(std::string& text, const text::ByteFacts* known = nullptr);

// The text is taken as JSON when, after its leading White_Space characters, it
// begins with "{" or "[" and the JSON scanner accepts the whole text.
bool recognise_json(std::string_view text);

}  // namespace velisk::engine
