#pragma once
// Reading a file the page names: its admission to the read list comes first,
// and the admitted key, never the page's text, is what is opened.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "app/app_state.h"
#include "app/file_read.h"
#include "core/result.h"
#include "core/text/byte_facts.h"
#include "core/text/decode.h"

namespace velisk {

// The whole file: `pathNotAllowed` (or `other`) from the admission check,
// then the failures of read_regular_file, `tooBig` over the limit among them.
// `facts` as read_regular_file gives them.
Result<std::string, AppError> read_admitted_file(AppState& state, std::string_view path, const ReadLimit& limit = {},
                                                 std::optional<text::ByteFacts>* facts = nullptr);

struct AdmittedText {
  text::DecodedText decoded;
  std::uint64_t byte_count = 0;  // the file's size
  // What was found of the bytes while they were read, kept only when the
  // text is those very bytes (UTF-8, nothing repaired) and a big file gave them.
  std::optional<text::ByteFacts> facts;
};

// The same file decoded as a document is, from any encoding the documents
// accept. A lack of memory while decoding fails as a read that did not fit.
Result<AdmittedText, AppError> read_admitted_text(AppState& state, std::string_view path, const ReadLimit& limit = {});

}  // namespace velisk
