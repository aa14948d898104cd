#include "core/engine/document_text.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "core/json/composition_cuts.h"
#include "core/json/scan.h"
#include "core/text/nfc.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::engine {

bool recognise_json(std::string_view text) { return recognise_json(text, nullptr); }

bool recognise_json(std::string_view text, std::shared_ptr<const json::JsonValueIndex>* index) {
  if (index) index->reset();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Utf8Step step = text::utf8_step(text, pos);
    if (!step.valid || !text::is_white_space(step.c)) break;
    pos += step.length;
  }
  if (pos >= text.size() || (text[pos] != '{' && text[pos] != '[')) return false;
  // The scanner itself decides, from the text's first byte: a leading U+00A0
  // is White_Space here but not JSON white space, so such a text is no JSON.
  // The one scan keeps what a run needs, so that the run does not scan again.
  if (!index || text.size() > json::JsonValueIndex::kMaxText) return json::check_json(text).ok();
  // An index that cannot have its memory is only a saving missed: the text
  // is checked alone, and its runs scan it.
  try {
    auto kept = std::make_shared<json::JsonValueIndex>();
    if (!json::index_json(text, *kept).ok()) return false;
    *index = std::move(kept);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return json::check_json(text).ok();
}

namespace {

bool opens_like_json(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

// Composition never joins an escape of a JSON text with a combining mark
// after it: `\u003e` or `\n` followed by U+0301 would become no escape at
// all. The text is cut after its escapes only when it is JSON as it came.
bool compose_document(std::string& text) {
  if (opens_like_json(text) && !text::surely_composed(text)) {
    std::vector<std::size_t> cuts;
    json::composition_cuts(text, cuts);
    if (!cuts.empty() && json::check_json(text).ok()) return text::nfc(text, cuts);
  }
  return text::nfc(text);
}

}  // namespace

DocumentFacts prepare_document_text(std::string& text, const text::ByteFacts* known) {
  DocumentFacts facts;
  // A mark before the text holds no line break, and its first byte keeps
  // surely_composed false, so the facts of the bytes serve the text.
  if (!known || !known->surely_composed) facts.normalized = compose_document(text);
  facts.census = known && !facts.normalized ? lines::census_of(known->breaks, text) : lines::eol_census(text);
  facts.json = recognise_json(text, &facts.json_index);
  return facts;
}

}  // namespace velisk::engine
