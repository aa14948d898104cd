/*
 * Turns a page's request for a native dialog into paths the page may use afterwards. A command
 * reads its arguments on a worker, and ask_dialog posts the dialog to the main thread and blocks
 * on a future until PendingAnswer is settled, refused or dropped. The items that come back then
 * pass through admit_choice, which converts and admits them one by one before the reply is sent.
 * Bad arguments end in reject_text; dialog and path failures end in fail.
 */
#include "commands/dialog_commands.h"

#include <atomic>
#include <future>
#include <memory>

#include "app/path_admission.h"
#include "core/json/json_writer.h"
#include "core/text/utf8.h"

namespace velisk::commands {
namespace {

using platform::DialogItem;
using platform::DialogKind;
using platform::DialogRequest;
using platform::FileFilter;

Result<std::string, std::string> read_text(const nlohmann::json& v) {
  if (!v.is_string()) return Err{invalid_type(v, "a string")};
  return v.get<std::string>();
}

// The first element that is not a string fails the whole list, so a caller never sees part of it.
// An empty array is accepted and gives no extensions.
Result<std::vector<std::string>, std::string> read_extensions(const nlohmann::json& v) {
  if (!v.is_array()) return Err{invalid_type(v, "a sequence")};
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto s = read_text(e);
    if (!s) return Err{std::move(s.error())};
    out.push_back(std::move(*s));
  }
  return out;
}

// Two shapes give the same filter: {"name": "Text", "extensions": ["txt"]} and ["Text", ["txt"]].
// The first part finds the two values, the second checks their types, so an object with a numeric
// name and no extensions is reported for the missing field, not for the number. Other keys of an
// object are ignored.
Result<FileFilter, std::string> read_filter(const nlohmann::json& v) {
  const nlohmann::json* name = nullptr;
  const nlohmann::json* extensions = nullptr;
  if (v.is_object()) {
    const auto n = v.find("name");
    if (n == v.end()) return Err{std::string("missing field `name`")};
    const auto e = v.find("extensions");
    if (e == v.end()) return Err{std::string("missing field `extensions`")};
    // These point into `v` and copy nothing; they are read before the function returns, while `v`
    // is still alive.
    name = &*n;
    extensions = &*e;
  } else if (v.is_array()) {
    // The pair form must have exactly two elements: ["Text"] fails with length 1, and a third
    // element fails in the next test.
    if (v.size() < 2)
      return Err{"invalid length " + std::to_string(v.size()) + ", expected struct FileFilter with 2 elements"};
    if (v.size() > 2) return Err{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
    name = &v[0];
    extensions = &v[1];
  } else {
    return Err{invalid_type(v, "struct FileFilter")};
  }
  auto n = read_text(*name);
  if (!n) return Err{std::move(n.error())};
  auto e = read_extensions(*extensions);
  if (!e) return Err{std::move(e.error())};
  return FileFilter{std::move(*n), std::move(*e)};
}

Result<std::vector<FileFilter>, std::string> read_filter_list(const nlohmann::json& v) {
  if (!v.is_array()) return Err{invalid_type(v, "a sequence")};
  std::vector<FileFilter> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto f = read_filter(e);
    if (!f) return Err{std::move(f.error())};
    out.push_back(std::move(*f));
  }
  return out;
}

// The answer of one dialog, handed from the main thread to the waiting worker.
// A dialog service that answers twice is heard once.
struct PendingAnswer {
  std::promise<std::vector<DialogItem>> promise;
  std::atomic<bool> settled{false};
  void settle(std::vector<DialogItem> items) {
    // exchange returns the earlier value, so only the first caller sees false and touches the
    // promise. Setting a promise twice would throw std::future_error on the main thread.
    if (!settled.exchange(true)) promise.set_value(std::move(items));
  }
  void refuse() {
    // Shares the flag with settle: if the service has already answered and then reports that
    // nothing was shown, the answer stands.
    if (!settled.exchange(true)) promise.set_exception(std::make_exception_ptr(std::runtime_error("no dialog")));
  }
};

constexpr const char* kNoDialogText = "boîte de dialogue impossible à ouvrir";

// Takes the chosen item, admits its path and gives the page's text.
Result<std::string, AppError> admit_choice(AppState& state, PathSet which, const DialogItem& item) {
  // Conversion comes first, so an item that cannot be given to the page as text fails before its
  // path is admitted. The set receives `path`, the page receives `text`.
  auto chosen = dialog_path_to_string(item);
  if (!chosen) return Err{std::move(chosen.error())};
  if (auto r = allow_path(state, which, chosen->path); !r) return Err{std::move(r.error())};
  return std::move(chosen->text);
}

// pick_save and pick_folder: one item or null.
void answer_single(CommandContext& ctx, Reply& reply, DialogRequest request, PathSet which) {
  auto items = ask_dialog(ctx.desktop, std::move(request));
  if (!items) return reply.fail(items.error());
  // An empty answer is not an error: the page gets null and nothing is admitted. Below, only the
  // first item counts.
  if (items->empty()) return reply.ok("null");
  auto text = admit_choice(*ctx.state, which, items->front());
  if (!text) return reply.fail(text.error());
  std::string out;
  json::write_string(out, *text);
  reply.ok(std::move(out));
}

}  // namespace

ArgResult<std::vector<FileFilter>> read_file_filters(const Args& args) {
  return args.convert<std::vector<FileFilter>>("filters", read_filter_list);
}

Result<std::vector<DialogItem>, AppError> ask_dialog(platform::Desktop& desktop, DialogRequest request) {
  platform::Dialogs* dialogs = desktop.dialogs();
  if (dialogs == nullptr) return Err{AppError::other(kNoDialogText)};
  // Shared, because the dialog's callback may be called again after this function has returned,
  // and must still find the settled flag.
  auto pending = std::make_shared<PendingAnswer>();
  // The future has to be taken here: the capture below moves `pending` away and leaves it null.
  auto answer = pending->promise.get_future();
  // Only the posted work and the dialog's callback hold the promise: a service
  // that drops the callback unanswered breaks it, which ends the wait below.
  desktop.shell().post([dialogs, request = std::move(request), pending = std::move(pending)]() mutable {
    const bool shown = dialogs->show(std::move(request),
                                     [pending](std::vector<DialogItem> items) { pending->settle(std::move(items)); });
    if (!shown) pending->refuse();
  });
  // The dialog belongs to the main thread; this worker only waits for it.
  try {
    // Blocks with no time limit, so this must not run on the main thread, which would then wait
    // for work that only it can do. An exception stored by refuse is thrown again here.
    return answer.get();
  } catch (const std::future_error&) {
    // The service dropped the dialog without answering.
    return Err{AppError::other(kNoDialogText)};
  } catch (const std::runtime_error&) {
    // The path taken after refuse. std::future_error derives from std::logic_error, not from
    // std::runtime_error, so neither handler covers the other.
    return Err{AppError::other(kNoDialogText)};
  }
}

Result<ChosenPath, AppError> dialog_path_to_string(const DialogItem& item) {
  std::string path;
  if (item.is_url) {
    auto p = file_url_to_path(item.value);
    if (!p) {
      std::string text = "adresse de fichier inutilisable";
      // The address is quoted only when it is valid UTF-8, which keeps the message itself valid.
      if (text::is_valid_utf8(item.value)) text += " : " + item.value;
      return Err{AppError::other(std::move(text))};
    }
    path = std::move(*p);
  } else {
    path = item.value;
  }
  // Both kinds of item meet here, so a path decoded from a URL gets the same UTF-8 check as a
  // plain one.
  auto text = path_text(path);
  if (!text) return Err{AppError::other(kPathNotUtf8Text)};
  return ChosenPath{std::move(path), std::move(*text)};
}

void pick_files(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto title = args.string("title");
  if (!title) return reply.reject_text(title.error().text);
  auto filters = read_file_filters(args);
  if (!filters) return reply.reject_text(filters.error().text);
  auto multiple = args.boolean("multiple");
  if (!multiple) return reply.reject_text(multiple.error().text);

  DialogRequest request;
  request.kind = *multiple ? DialogKind::openFiles : DialogKind::openFile;
  request.title = std::move(*title);
  request.filters = std::move(*filters);
  auto items = ask_dialog(ctx.desktop, std::move(request));
  if (!items) return reply.fail(items.error());
  // Cut before the loop, so that surplus items are not admitted: three items for a single-file
  // request leave one.
  if (!*multiple && items->size() > 1) items->resize(1);

  // Items admitted before one that fails stay admitted.
  std::string out;
  json::ArrayWriter list(out);
  for (const auto& item : *items) {
    auto text = admit_choice(*ctx.state, PathSet::Read, item);
    // One bad item fails the whole reply; the paths already written to `out` are dropped.
    if (!text) return reply.fail(text.error());
    json::write_string(list.item(), *text);
  }
  list.end();
  reply.ok(std::move(out));
}

void pick_save(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto title = args.string("title");
  if (!title) return reply.reject_text(title.error().text);
  auto default_name = args.string("defaultName");
  if (!default_name) return reply.reject_text(default_name.error().text);
  auto filters = read_file_filters(args);
  if (!filters) return reply.reject_text(filters.error().text);

  // Every argument has been read by now, so a bad one is rejected without a dialog appearing.
  DialogRequest request;
  request.kind = DialogKind::saveFile;
  request.title = std::move(*title);
  request.filters = std::move(*filters);
  request.default_name = std::move(*default_name);
  answer_single(ctx, reply, std::move(request), PathSet::Write);
}

void pick_folder(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto title = args.string("title");
  if (!title) return reply.reject_text(title.error().text);

  // Filters and default name keep their initial values here, as the page sends neither for a
  // folder.
  DialogRequest request;
  request.kind = DialogKind::folder;
  request.title = std::move(*title);
  answer_single(ctx, reply, std::move(request), PathSet::Folders);
}

}  // namespace velisk::commands
