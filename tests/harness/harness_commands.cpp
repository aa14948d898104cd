#include "harness_commands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/args.h"
#include "app/document.h"
#include "app/drops.h"
#include "app/file_read.h"
#include "app/memory_return.h"
#include "app/path_admission.h"
#include "app/replies/progress_json.h"
#include "app/safe_write.h"
#include "app/stored_result.h"
#include "commands/anonymize_command.h"
#include "commands/command_table.h"
#include "commands/desktop_commands.h"
#include "core/config/settings_read.h"
#include "core/json/json_writer.h"
#include "fake_desktop.h"

namespace velisk::harness {
namespace {

FakeDesktop& fake(CommandContext& ctx) { return static_cast<FakeDesktop&>(ctx.desktop); }

// __admit {"list": "read"|"write"|"folder", "path": …}: as if the user had chosen the path.
void admit(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto list = args.string("list");
  if (!list) return reply.reject_text(list.error().text);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  PathSet which;
  if (*list == "read")
    which = PathSet::Read;
  else if (*list == "write")
    which = PathSet::Write;
  else if (*list == "folder")
    which = PathSet::Folders;
  else
    return reply.reject_text(args.error("list", "expected read, write or folder").text);
  if (auto r = allow_path(*ctx.state, which, *path); !r) return reply.fail(r.error());
  reply.ok("null");
}

// __fail_read {"path": …, "errno": n}: reads of that path fail with the system
// error n from now on, as when the file's mode forbids reading; root ignores
// modes, so tests cannot rely on chmod.
void fail_read(CommandContext&, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto path = args.string("path");
  if (!path) return reply.reject_text(path.error().text);
  auto err = args.u32("errno");
  if (!err) return reply.reject_text(err.error().text);
  inject_read_failure(allow_list_key(*path), static_cast<int>(*err));
  reply.ok("null");
}

// __fail_write {"after": k, "errno": n}: the next k file writes go through,
// the one after them fails with the system error n where its bytes would be
// written (its temporary file exists by then), as on a full disk.
std::atomic<int> g_writes_to_pass{-1};
std::atomic<int> g_write_errno{0};

int fail_one_write(WriteStep step) {
  if (step != WriteStep::Write) return 0;
  const int left = g_writes_to_pass.fetch_sub(1);
  if (left != 0) return 0;
  set_write_step_hook(nullptr);
  return g_write_errno.load();
}

void fail_write(CommandContext&, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto after = args.u32("after");
  if (!after) return reply.reject_text(after.error().text);
  auto err = args.u32("errno");
  if (!err) return reply.reject_text(err.error().text);
  g_write_errno.store(static_cast<int>(*err));
  g_writes_to_pass.store(static_cast<int>(*after));
  set_write_step_hook(fail_one_write);
  reply.ok("null");
}

// __drop {"paths": […]}: files dropped on the web view, as GTK reports them.
void drop(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto paths = args.string_list("paths");
  if (!paths) return reply.reject_text(paths.error().text);
  handle_webview_drop(*ctx.state, platform::DropEvent{std::move(*paths)});
  reply.ok("null");
}

// __dialog {"answer": …}: the next dialog's answer.
void dialog(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto& d = fake(ctx);
  std::lock_guard g(d.scripted_mutex);
  d.dialog_answers.push_back(args.value_or_null("answer"));
  reply.ok("null");
}

// __menu {"id": …}: a click on a menu item; "quit" is never sent to the page,
// and the harness runs on to the end of its input.
void menu(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.string("id");
  if (!id) return reply.reject_text(id.error().text);
  commands::handle_menu_event(*id, ctx.desktop.shell(), [](int) {});
  reply.ok("null");
}

void write_menu_items(std::string& out, const std::vector<menu::MenuItem>& items) {
  json::ArrayWriter list(out);
  for (const auto& item : items) {
    if (item.kind == menu::MenuItem::Kind::separator) {
      json::write_null(list.item());
    } else if (item.kind == menu::MenuItem::Kind::submenu) {
      json::ArrayWriter pair(list.item());
      json::write_string(pair.item(), item.label);
      write_menu_items(pair.item(), item.children);
      pair.end();
    } else {
      json::write_string(list.item(), item.label);
    }
  }
  list.end();
}

// __menu_bar {}: the labels of the bar shown last, submenus as [label, items]
// and separators as null; null before any.
void menu_bar(CommandContext& ctx, const platform::Call&, Reply& reply) {
  const auto& shown = fake(ctx).menu()->shown;
  std::string out;
  if (shown)
    write_menu_items(out, shown->submenus);
  else
    json::write_null(out);
  reply.ok(std::move(out));
}

// __clipboard {"fail"?: reason}: what the fake clipboard holds, or null; with
// `fail`, the next copy fails with that reason.
void clipboard(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto& d = fake(ctx);
  auto fail = args.value_or_null("fail");
  std::string out;
  {
    std::lock_guard g(d.scripted_mutex);
    if (fail.is_string()) d.clipboard_failure = fail.get<std::string>();
    if (d.clipboard_text)
      json::write_string(out, *d.clipboard_text);
    else
      json::write_null(out);
  }
  reply.ok(std::move(out));
}

// Holds a run at the progress message whose `done` is the armed unit, until
// resumed: a test can then change the table while the run waits.
class PassHold final {
 public:
  void arm(std::uint64_t unit, std::uint64_t times) {
    std::lock_guard g(mutex_);
    unit_ = unit;
    times_ = times;
  }
  void on_progress(std::string_view message) {
    const auto done = nlohmann::json::parse(message).at("done").get<std::uint64_t>();
    std::unique_lock l(mutex_);
    if (times_ == 0 || done != unit_) return;
    --times_;
    paused_ = true;
    changed_.notify_all();
    changed_.wait(l, [&] { return !paused_; });
  }
  void wait_paused() {
    std::unique_lock l(mutex_);
    changed_.wait(l, [&] { return paused_; });
  }
  void resume() {
    std::lock_guard g(mutex_);
    paused_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t unit_ = 0;
  std::uint64_t times_ = 0;
  bool paused_ = false;
};

PassHold& pass_hold() {
  static PassHold hold;
  return hold;
}

// Once a hold is armed, every progress point of a run is sent, and the hold
// sees each message after it went to the page, on the run's thread.
std::atomic<bool> g_hold_armed{false};

// The redo counts of the latest anonymize (zero after one that failed).
std::atomic<std::uint64_t> g_last_chunks_redone{0};
std::atomic<std::uint64_t> g_last_out_of_step_restarts{0};

class HeldProgress final : public engine::ProgressChannel {
 public:
  HeldProgress(Channel channel, bool held) : channel_(channel), held_(held) {}
  void send(engine::ProgressEvent event) override {
    std::string message = replies::progress_json(event);
    channel_.send(message);
    if (held_) pass_hold().on_progress(message);
  }

 private:
  Channel channel_;
  bool held_;
};

// Each reading one second after the last: no progress point is paced out.
class EveryPointClock final : public engine::ProgressClock {
 public:
  engine::MonotonicTime now() const override { return engine::MonotonicTime(std::chrono::seconds(++ticks_)); }

 private:
  mutable std::int64_t ticks_ = 0;
};

// anonymize, as the program's, with the hold and the redo counts.
void held_anonymize(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.u32("id");
  if (!id) return reply.reject_text(id.error().text);
  auto config = args.convert<config::AnonConfig>("config", config::anon_config_from_value);
  if (!config) return reply.reject_text(config.error().text);
  auto channel = args.channel("onProgress", ctx.desktop.shell());
  if (!channel) return reply.reject_text(channel.error().text);
  const bool held = g_hold_armed.load();
  HeldProgress progress(*channel, held);
  const EveryPointClock every_point;
  auto response = commands::run_anonymize_job(*ctx.state, *id, *config, progress, commands::engine_passes(),
                                              held ? static_cast<const engine::ProgressClock&>(every_point)
                                                   : engine::steady_progress_clock());
  return_run_memory();
  g_last_chunks_redone.store(response ? response->chunks_redone : 0);
  g_last_out_of_step_restarts.store(response ? response->stats.out_of_step_restarts : 0);
  if (!response) return reply.fail(response.error());
  std::string out = std::move(response->reply_room);
  commands::write_anonymize_response(out, *response);
  reply.ok(std::move(out));
}

// __pause_pass {"record": n, "times": k (default 1)}: the next k runs to report
// unit n wait there until __resume_pass. Every progress point is sent from now on.
void pause_pass(CommandContext&, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto record = args.u64("record");
  if (!record) return reply.reject_text(record.error().text);
  std::uint64_t times = 1;
  if (!args.value_or_null("times").is_null()) {
    auto t = args.u64("times");
    if (!t) return reply.reject_text(t.error().text);
    times = *t;
  }
  pass_hold().arm(*record, times);
  g_hold_armed.store(true);
  reply.ok("null");
}

// __pass_paused {} (async): answered once a run waits at the armed unit.
void pass_paused(CommandContext&, const platform::Call&, Reply& reply) {
  pass_hold().wait_paused();
  reply.ok("null");
}

// __resume_pass {}: the waiting run goes on.
void resume_pass(CommandContext&, const platform::Call&, Reply& reply) {
  pass_hold().resume();
  reply.ok("null");
}

// __load_document {"name", "text", "json"}: stores the text as it is, with the
// json flag as given, so a run can meet a JSON document that does not scan.
void load_raw_document(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto name = args.string("name");
  if (!name) return reply.reject_text(name.error().text);
  auto text = args.string("text");
  if (!text) return reply.reject_text(text.error().text);
  auto json_flag = args.boolean("json");
  if (!json_flag) return reply.reject_text(json_flag.error().text);
  const std::uint32_t id = ctx.state->new_id();
  {
    auto docs = ctx.state->documents.lock();
    if (!docs) return reply.fail(docs.error());
    (**docs)[id] = std::make_shared<const Document>(
        Document{std::move(*name), std::move(*text), *json_flag, text::TextEncoding::utf8});
  }
  reply.ok(std::to_string(id));
}

// __result_docs {}: [[resultId, docId], …] of the stored results, by result id.
void result_docs(CommandContext& ctx, const platform::Call&, Reply& reply) {
  std::string out;
  json::ArrayWriter list(out);
  {
    auto results = ctx.state->results.lock();
    if (!results) return reply.fail(results.error());
    for (const auto& [id, result] : **results) {
      json::ArrayWriter pair(list.item());
      json::write_u64(pair.item(), id);
      json::write_u64(pair.item(), result->doc_id);
      pair.end();
    }
  }
  list.end();
  reply.ok(std::move(out));
}

// __run_redo_counts {}: {chunksRedone, oneThreadRestarts} of the latest run,
// for the benchmarks.
void run_redo_counts(CommandContext&, const platform::Call&, Reply& reply) {
  std::string out;
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("chunksRedone"), g_last_chunks_redone.load());
  json::write_u64(obj.key("oneThreadRestarts"), g_last_out_of_step_restarts.load());
  obj.end();
  reply.ok(std::move(out));
}

constexpr CommandSpec kHarnessCommands[] = {
    {"__result_docs", CommandMode::Sync, result_docs},
    {"__run_redo_counts", CommandMode::Sync, run_redo_counts},
    {"__pause_pass", CommandMode::Sync, pause_pass},
    {"__pass_paused", CommandMode::Async, pass_paused},
    {"__resume_pass", CommandMode::Sync, resume_pass},
    {"__load_document", CommandMode::Sync, load_raw_document},
    {"__admit", CommandMode::Sync, admit},
    {"__dialog", CommandMode::Sync, dialog},
    {"__fail_read", CommandMode::Sync, fail_read},
    {"__fail_write", CommandMode::Sync, fail_write},
    {"__drop", CommandMode::Sync, drop},
    {"__menu", CommandMode::Sync, menu},
    {"__menu_bar", CommandMode::Sync, menu_bar},
    {"__clipboard", CommandMode::Sync, clipboard},
};

}  // namespace

std::span<const CommandSpec> harness_commands() { return kHarnessCommands; }

std::span<const CommandSpec> product_commands() {
  static const std::vector<CommandSpec> table = [] {
    std::vector<CommandSpec> out(commands::command_table().begin(), commands::command_table().end());
    for (CommandSpec& spec : out)
      if (spec.name == "anonymize") spec.run = held_anonymize;
    return out;
  }();
  return table;
}

}  // namespace velisk::harness
