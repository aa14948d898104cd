#include "harness_commands.h"

#include "app/args.h"
#include "app/drops.h"
#include "app/file_read.h"
#include "app/paths.h"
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
    which = PathSet::read;
  else if (*list == "write")
    which = PathSet::write;
  else if (*list == "folder")
    which = PathSet::folders;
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

// __menu {"id": …}: a click on a menu item; "quit" is never sent to the page.
void menu(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.string("id");
  if (!id) return reply.reject_text(id.error().text);
  if (*id != "quit") {
    std::string payload;
    json::write_string(payload, *id);
    ctx.desktop.shell().emit("menu", payload);
  }
  reply.ok("null");
}

// __clipboard {}: what the fake clipboard holds, or null.
void clipboard(CommandContext& ctx, const platform::Call&, Reply& reply) {
  auto& d = fake(ctx);
  std::string out;
  {
    std::lock_guard g(d.scripted_mutex);
    if (d.clipboard)
      json::write_string(out, *d.clipboard);
    else
      json::write_null(out);
  }
  reply.ok(std::move(out));
}

constexpr CommandSpec kHarnessCommands[] = {
    {"__admit", CommandMode::sync, admit},
    {"__dialog", CommandMode::sync, dialog},
    {"__fail_read", CommandMode::sync, fail_read},
    {"__drop", CommandMode::sync, drop},
    {"__menu", CommandMode::sync, menu},
    {"__clipboard", CommandMode::sync, clipboard},
};

}  // namespace

std::span<const CommandSpec> harness_commands() { return kHarnessCommands; }

}  // namespace velisk::harness
