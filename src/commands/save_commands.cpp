/*
 * Writes results to disk, one to a chosen path or several into a folder. The commands read the
 * arguments and turn the outcome into JSON; the run_ functions do the work between. Both jobs have
 * the target admitted before they look up a result, let written_form prepare the bytes, and pass
 * these to write_file_safely. written_form cuts the text to the chosen columns if needed, then
 * encodes it as the result's encoding asks. A single save fails as a whole, whereas a batch notes
 * a failed write and carries on with the next file.
 */
#include "commands/save_commands.h"

#include <sys/stat.h>

#include <utility>

#include "app/args.h"
#include "app/path_admission.h"
#include "app/result_columns.h"
#include "app/result_names.h"
#include "app/safe_write.h"
#include "app/temp_journal.h"
#include "core/export/export_result.h"
#include "core/json/json_writer.h"
#include "core/text/encode.h"
#include "core/text/utf8.h"

namespace velisk::commands {
namespace {

// UTF-8, and Windows-1252 for an ASCII text, are the text's own bytes.
bool writes_as_itself(std::string_view text, text::TextEncoding encoding) {
  // The two encodings agree on bytes up to 0x7F. A single "é" already differs, two bytes in UTF-8
  // and one in Windows-1252, so such a text has to be encoded.
  return encoding == text::TextEncoding::utf8 || (encoding == text::TextEncoding::windows1252 && text::is_ascii(text));
}

std::string in_folder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // "/a" and "/a/" both give "/a/b.csv" for the name "b.csv".
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

// An entry of any kind at the path: a file, a folder, a link even when it leads nowhere.
bool entry_exists(const std::string& path) {
  struct stat st = {};
  // lstat looks at the link itself; stat would follow it and miss one whose target is gone.
  return ::lstat(path.c_str(), &st) == 0;
}

// The key is written even for an empty list, so the page can read it without testing for it.
void write_names(json::ObjectWriter& obj, std::string_view key, const std::vector<std::string>& names) {
  json::ArrayWriter list(obj.key(key));
  for (const auto& name : names) json::write_string(list.item(), name);
  list.end();
}

void write_failures(json::ObjectWriter& obj, const std::vector<FailedWrite>& failed) {
  json::ArrayWriter list(obj.key("failed"));
  for (const auto& failure : failed) {
    json::ObjectWriter item(list.item());
    json::write_string(item.key("name"), failure.name);
    json::write_string(item.key("code"), failure.error.code_name());
    json::write_string(item.key("detail"), failure.error.detail());
    // The system's own error number goes beside the program's code for the failure.
    json::write_i64(item.key("osError"), failure.os_error);
    item.end();
  }
  list.end();
}

}  // namespace

// Cutting and encoding are separate steps, and either may be skipped. When both are, the form only
// borrows the result's text, so the result must outlive the form.
Result<WrittenForm, AppError> written_form(const StoredResult& result, const std::optional<ExportChoice>& choice) {
  if (auto settled = refuse_pending(result); !settled) return Err{std::move(settled.error())};
  WrittenForm form;
  form.text = result.text();
  // A choice that keeps every column and the header writes the text itself:
  // no cut and no copy.
  if (choice && result.output_split && !keeps_whole_text(result, *choice)) {
    // Reached only for a result with a split: without one the choice is ignored and the whole text
    // is written.
    form.bytes_copy = exports::export_result(form.text, *result.output_split, result.text_bounds(), choice->columns,
                                             choice->header, ExportFormat::csv);
    form.copied = true;
  }
  // Asked after the cut, not before: if the dropped columns held the only non-ASCII characters, a
  // Windows-1252 result needs no encoding any more.
  if (writes_as_itself(form.bytes(), result.encoding)) return form;
  // Encoded into a separate object first, because the source may be the very bytes_copy that the
  // next line replaces.
  text::EncodedText encoded = text::encode_text(form.bytes(), result.encoding);
  form.bytes_copy = std::move(encoded.bytes);
  form.copied = true;
  form.unmappable = encoded.unmappable;
  return form;
}

ArgResult<std::vector<std::optional<ExportChoice>>> read_export_choices(const Args& args, std::string_view key) {
  std::vector<std::optional<ExportChoice>> choices;
  const nlohmann::json& v = args.value_or_null(key);
  // Null means no choices at all, which the batch job takes as none for each result.
  if (v.is_null()) return choices;
  if (!v.is_array()) return Err{args.error(key, invalid_type(v, "a sequence"))};
  choices.reserve(v.size());
  for (const auto& item : v) {
    auto choice = read_export_choice_value(item);
    // One bad item rejects the whole list: skipping it would shift the later choices onto the
    // wrong results, as they are matched by position.
    if (!choice) return Err{args.error(key, choice.error())};
    choices.push_back(std::move(*choice));
  }
  return choices;
}

Result<SaveResultResponse, AppError> run_save_result_job(AppState& state, std::uint32_t id, std::string_view path,
                                                         const std::optional<ExportChoice>& choice) {
  // The path comes first, before anything is looked up; what was admitted is what is written.
  auto target = check_write_allowed(state, path);
  if (!target) return Err{std::move(target.error())};
  auto result = find_result(state, id);
  if (!result) return Err{std::move(result.error())};
  auto form = written_form(**result, choice);
  if (!form) return Err{std::move(form.error())};
  // The form may still point into the result's text, which the reference held in this function
  // keeps alive until the write is done.
  if (auto written = write_file_safely(journal_path(), *target, form->bytes()); !written)
    return Err{AppError::from_io(written.error())};
  return SaveResultResponse{text::encoding_label((*result)->encoding), form->unmappable};
}

// The folder, each id and each open decision are checked for the whole batch before the first
// write, so an unknown id or an undecided result leaves the folder untouched.
Result<SaveAllResponse, AppError> run_save_results_to_dir_job(AppState& state, const std::vector<std::uint32_t>& ids,
                                                              std::string_view dir, bool overwrite,
                                                              const std::vector<std::optional<ExportChoice>>& choices) {
  auto folder = check_folder_allowed(state, dir);
  if (!folder) return Err{std::move(folder.error())};
  std::vector<SharedResult> results;
  results.reserve(ids.size());
  for (const std::uint32_t id : ids) {
    auto result = find_result(state, id);
    if (!result) return Err{std::move(result.error())};
    // These references hold the records for the whole job, even if a document is closed meanwhile;
    // the views in doc_names depend on them too.
    results.push_back(std::move(*result));
  }
  for (const auto& result : results)
    if (auto settled = refuse_pending(*result); !settled) return Err{std::move(settled.error())};

  std::vector<std::string_view> doc_names;
  doc_names.reserve(results.size());
  for (const auto& result : results) doc_names.push_back(result->doc_name);
  // Named as one batch, in the order of the ids: names[i] belongs to results[i].
  const std::vector<std::string> names = batch_file_names(doc_names);

  SaveAllResponse response;
  if (!overwrite) {
    // The search goes on after the first clash, so that the page can show all the names at once.
    for (const auto& name : names)
      if (entry_exists(in_folder(*folder, name))) response.existing.push_back(name);
    // This is a successful reply with nothing written; the files are written only by another call
    // with overwrite set.
    if (!response.existing.empty()) return response;
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    // A lasting empty value lets the expression below yield a reference, so a choice from the list
    // is not copied.
    static const std::optional<ExportChoice> kNoChoice;
    // The list may be shorter than the batch: with 3 results and 1 choice, the second and third
    // are written without one.
    auto form = written_form(*results[i], i < choices.size() ? choices[i] : kNoChoice);
    if (!form) return Err{std::move(form.error())};
    // A failed write leaves no file, so the others are still worth writing;
    // the reply says which went where.
    if (auto written = write_file_safely(journal_path(), in_folder(*folder, names[i]), form->bytes()); !written) {
      response.failed.push_back({names[i], AppError::from_io(written.error()), written.error().os_code});
      continue;
    }
    response.written.push_back(names[i]);
    // Such a file was written all the same, so its name stands in both lists.
    if (form->unmappable) response.unmappable.push_back(names[i]);
  }
  return response;
}

void save_result(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.u32("resultId");
  if (!id) return reply.reject_text(id.error().text);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto choice = read_export_choice(args, "choice");
  if (!choice) return reply.reject_text(choice.error().text);
  // The path goes in as the page sent it; the job itself has it admitted.
  auto saved = run_save_result_job(*ctx.state, *id, *path, *choice);
  if (!saved) return reply.fail(saved.error());
  std::string out;
  json::ObjectWriter obj(out);
  json::write_string(obj.key("encodingLabel"), saved->encoding_label);
  json::write_bool(obj.key("unmappable"), saved->unmappable);
  obj.end();
  reply.ok(std::move(out));
}

void save_results_to_dir(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto ids = args.u32_list("resultIds");
  if (!ids) return reply.reject_text(ids.error().text);
  auto dir = args.string("dir");
  if (!dir) return reply.reject_text(dir.error().text);
  auto overwrite = args.boolean("overwrite");
  if (!overwrite) return reply.reject_text(overwrite.error().text);
  auto choices = read_export_choices(args, "choices");
  if (!choices) return reply.reject_text(choices.error().text);
  auto saved = run_save_results_to_dir_job(*ctx.state, *ids, *dir, *overwrite, *choices);
  if (!saved) return reply.fail(saved.error());
  std::string out;
  json::ObjectWriter obj(out);
  // When "existing" has names, the other three lists are empty, since the job stopped before
  // writing.
  write_names(obj, "written", saved->written);
  write_names(obj, "existing", saved->existing);
  write_names(obj, "unmappable", saved->unmappable);
  write_failures(obj, saved->failed);
  obj.end();
  reply.ok(std::move(out));
}

}  // namespace velisk::commands
