/*
 * Takes a page-given path from the admission check to decoded text. check_read_allowed turns the
 * path into a key, read_regular_file opens that key, and read_admitted_text decodes the result;
 * the first error ends the chain and is returned unchanged.
 */
#include "app/admitted_read.h"

#include <cerrno>
#include <new>
#include <utility>

#include "app/path_admission.h"

namespace velisk {

Result<std::string, AppError> read_admitted_file(AppState& state, std::string_view path, const ReadLimit& limit,
                                                 std::optional<text::ByteFacts>* facts) {
  auto key = check_read_allowed(state, path);
  if (!key) return Err{std::move(key.error())};
  return read_regular_file(*key, facts, limit);
}

Result<AdmittedText, AppError> read_admitted_text(AppState& state, std::string_view path, const ReadLimit& limit) {
  AdmittedText read;
  auto bytes = read_admitted_file(state, path, limit, &read.facts);
  if (!bytes) return Err{std::move(bytes.error())};
  // Noted before the decoder takes over the buffer on the next step.
  read.byte_count = bytes->size();
  try {
    read.decoded = text::decode_text(std::move(*bytes), read.facts ? &*read.facts : nullptr);
  } catch (const std::bad_alloc&) {
    // Decoding may need a second copy of a large file.
    return Err{AppError::from_errno(ENOMEM)};
  }
  const bool same_bytes =
      (read.decoded.encoding == text::TextEncoding::utf8 || read.decoded.encoding == text::TextEncoding::utf8Bom) &&
      read.decoded.repaired == 0;
  // The facts describe the bytes read, so a text converted from UTF-16 or repaired cannot keep
  // them.
  if (!same_bytes) read.facts.reset();
  return read;
}

}  // namespace velisk
