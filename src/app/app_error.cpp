/*
 * Turns failures into the code and detail the page receives. A system error number is first sorted
 * into a kind by IoError, then from_io picks the code and words the cause. Names and wordings come
 * from one table generated from VELISK_ERROR_CODES and indexed by the enum's value, and
 * compile-time checks guard that table.
 */
#include "app/app_error.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "core/json/json_writer.h"

namespace velisk {

IoError IoError::from_errno(int err) {
  IoError e;
  e.os_code = err;
  // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist either.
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

// Not found and permission denied get their own codes and drop the message; the other kinds,
// InvalidInput included, become `io` with a text.
AppError AppError::from_io(const IoError& error) {
  switch (error.kind) {
    case IoError::Kind::NotFound: return AppError(ErrorCode::fileNotFound);
    case IoError::Kind::PermissionDenied: return AppError(ErrorCode::permissionDenied);
    default: break;
  }
  // Zero marks an error the program built, whose own message is used; the system has no failure
  // text for number 0.
  if (error.os_code == 0) return io(error.message);
  char buf[256];
  // GNU strerror_r returns the message, which may or may not be in buf.
  const char* msg = strerror_r(error.os_code, buf, sizeof buf);
  // With ENOSPC on Linux this gives "No space left on device (os error 28)".
  return io(std::string(msg) + " (os error " + std::to_string(error.os_code) + ")");
}

namespace {

// How a row's wording and the error's own text or position combine; detail() has one case for each
// form.
enum class DetailForm { Fixed, Cause, Position, TextOr, Text };

struct ErrorRow {
  ErrorCode code;
  std::string_view name;
  DetailForm form;
  std::string_view wording;
};

// The enumerator's spelling becomes the name sent to the page, so renaming a code in the list
// changes what the page receives.
#define VELISK_ERROR_ROW(name, form, wording) ErrorRow{ErrorCode::name, #name, DetailForm::form, wording},
constexpr ErrorRow kRows[] = {VELISK_ERROR_CODES(VELISK_ERROR_ROW)};
#undef VELISK_ERROR_ROW

// row_of uses the code as an index, so row i must hold the code of value i.
constexpr bool rows_follow_the_enum() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (static_cast<std::size_t>(kRows[i].code) != i) return false;
  return std::size(kRows) == error_code_count;
}

constexpr bool names_are_unique() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    for (std::size_t j = i + 1; j < std::size(kRows); ++j)
      if (kRows[i].name == kRows[j].name) return false;
  return true;
}

// The page shows a cause from the first " : " on: the wording before it has none.
constexpr bool causes_follow_the_first_separator() {
  for (const ErrorRow& row : kRows)
    if (row.form == DetailForm::Cause && row.wording.find(" : ") != std::string_view::npos) return false;
  return true;
}

static_assert(rows_follow_the_enum());
static_assert(names_are_unique());
static_assert(causes_follow_the_first_separator());

// A value outside the enum gets the row of `other` instead of reading past the table.
const ErrorRow& row_of(ErrorCode code) {
  const auto index = static_cast<std::size_t>(code);
  return index < std::size(kRows) ? kRows[index] : kRows[static_cast<std::size_t>(ErrorCode::other)];
}

}  // namespace

std::string_view error_code_name(ErrorCode code) { return row_of(code).name; }

std::string_view AppError::code_name() const { return error_code_name(code_); }

std::string AppError::detail() const {
  const ErrorRow& row = row_of(code_);
  switch (row.form) {
    case DetailForm::Fixed: return std::string(row.wording);
    case DetailForm::Cause: {
      std::string out;
      // The 3 is the length of " : ".
      out.reserve(row.wording.size() + 3 + text_.size());
      out.append(row.wording).append(" : ").append(text_);
      return out;
    }
    case DetailForm::Position: return std::string(row.wording) + " (position " + std::to_string(position_) + ")";
    // The wording stands in only when the error carries no text of its own.
    case DetailForm::TextOr: return text_.empty() ? std::string(row.wording) : text_;
    case DetailForm::Text: return text_;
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
