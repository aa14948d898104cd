#pragma once
// save_result and save_results_to_dir: a result written to a file the user
// chose, or several results into a folder the user chose, each in the
// encoding of its source document and through the crash-safe writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/args.h"
#include "app/command.h"
#include "app/result_format.h"
#include "app/result_lookup.h"

namespace velisk::commands {

// The bytes of a result's file: the stored text itself when there is no
// column choice and the encoding needs no conversion, else a copy.
struct WrittenForm {
  std::string bytes_copy;
  std::string_view text;  // the bytes when nothing was copied
  bool copied = false;
  bool unmappable = false;

  std::string_view bytes() const { return copied ? std::string_view(bytes_copy) : text; }
};

// Refused while a decision is open. A choice narrows a delimited result to
// its columns in its own layout; a JSON result ignores it. `result` must
// outlive the form.
Result<WrittenForm, AppError> written_form(const StoredResult& result, const std::optional<ExportChoice>& choice);

// The `choices` argument: absent or null is no choice for any result, else
// one choice or null per element.
ArgResult<std::vector<std::optional<ExportChoice>>> read_export_choices(const Args& args, std::string_view key);

struct SaveResultResponse {
  std::string_view encoding_label;
  bool unmappable = false;
};
Result<SaveResultResponse, AppError> run_save_result_job(AppState& state, std::uint32_t id, std::string_view path,
                                                         const std::optional<ExportChoice>& choice);

// A file of a folder save that could not be written: nothing of it is left.
struct FailedWrite {
  std::string name;
  AppError error;
  int os_error = 0;  // the system's error number, 0 when the program refused
};
struct SaveAllResponse {
  std::vector<std::string> written, existing, unmappable;
  std::vector<FailedWrite> failed;
};
// Entry i of `choices`, when there is one, is the choice of result i. A write
// that fails is listed in `failed` and the next results are still written.
Result<SaveAllResponse, AppError> run_save_results_to_dir_job(AppState& state, const std::vector<std::uint32_t>& ids,
                                                              std::string_view dir, bool overwrite,
                                                              const std::vector<std::optional<ExportChoice>>& choices);

// async: {resultId, path, choice} → {encodingLabel, unmappable}
void save_result(CommandContext& ctx, const platform::Call& call, Reply& reply);
// async: {resultIds, dir, overwrite, choices} → {written, existing, unmappable,
// failed: [{name, code, detail, osError}]}
void save_results_to_dir(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
