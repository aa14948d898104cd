#pragma once
// The error record that a command sends to the page as {code, detail}.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/error_codes.h"

namespace velisk {

#define VELISK_ERROR_ENUM(name, form, wording) name,
enum class ErrorCode { VELISK_ERROR_CODES(VELISK_ERROR_ENUM) };
#undef VELISK_ERROR_ENUM

// NOLINTNEXTLINE(bugprone-macro-parentheses): each code adds one term to a sum.
#define VELISK_ERROR_COUNT(name, form, wording) +1
inline constexpr std::size_t error_code_count = 0 VELISK_ERROR_CODES(VELISK_ERROR_COUNT);
#undef VELISK_ERROR_COUNT

// An I/O failure before it becomes an AppError: either a system error number or
// one the program built itself, with its own kind and message.
struct IoError {
  enum class Kind { NotFound, PermissionDenied, InvalidInput, Other };
  Kind kind = Kind::Other;
  int os_code = 0;      // errno, or 0 for an error built by the program
  std::string message;  // the program's message (os_code == 0)

  static IoError from_errno(int err);
  static IoError program(Kind kind, std::string message);
};

class AppError {
 public:
  explicit AppError(ErrorCode code) : code_(code) {}
  AppError(ErrorCode code, std::string text) : code_(code), text_(std::move(text)) {}

  static AppError io(std::string text) { return {ErrorCode::io, std::move(text)}; }
  static AppError bad_json(std::uint64_t position);
  static AppError bad_profile(std::string text) { return {ErrorCode::badProfile, std::move(text)}; }
  static AppError clipboard(std::string text) { return {ErrorCode::clipboard, std::move(text)}; }
  static AppError update(std::string text) { return {ErrorCode::update, std::move(text)}; }
  static AppError other(std::string text) { return {ErrorCode::other, std::move(text)}; }
  static AppError from_io(const IoError& error);
  static AppError from_errno(int err) { return from_io(IoError::from_errno(err)); }

  ErrorCode code() const { return code_; }
  std::string_view code_name() const;
  std::uint64_t position() const { return position_; }
  const std::string& text() const { return text_; }

  // The French description, as the page shows it when it has no message for the code.
  std::string detail() const;
  // {"code":…,"detail":…}, in this order and nothing else.
  void serialize(std::string& out) const;
  std::string to_json() const;

  bool operator==(const AppError&) const = default;

 private:
  ErrorCode code_;
  std::string text_;
  std::uint64_t position_ = 0;
};

std::string_view error_code_name(ErrorCode code);

}  // namespace velisk
