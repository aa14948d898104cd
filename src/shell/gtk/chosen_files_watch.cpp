#include "shell/gtk/chosen_files_watch.h"

#include <gio/gio.h>

#include <algorithm>
#include <list>

#include "shell/gtk/recent_list.h"

namespace velisk::gtk {

struct ChosenFilesWatch::Impl {
  struct Watch {
    Impl* owner;
    Listed uris;         // for each list, the chosen files it must not keep
    gint64 answered_at;  // monotonic, microseconds
    guint timer = 0;
  };

  std::vector<std::string> lists;
  std::vector<GFileMonitor*> monitors;  // while a watch is on
  std::list<Watch> watches;             // stable addresses for the timers
  guint pending_sweep = 0;

  std::set<std::string> kept_out(std::size_t list) const {
    std::set<std::string> out;
    for (const auto& w : watches) out.insert(w.uris[list].begin(), w.uris[list].end());
    return out;
  }

  void sweep() {
    for (std::size_t i = 0; i < lists.size(); ++i) remove_listed(lists[i], kept_out(i));
  }

  // Several events come with one write: one look at the lists for them all.
  static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (impl->pending_sweep == 0) impl->pending_sweep = g_idle_add_full(G_PRIORITY_DEFAULT, run_sweep, impl, nullptr);
  }
  static gboolean run_sweep(gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->pending_sweep = 0;
    impl->sweep();
    return G_SOURCE_REMOVE;
  }

  void start_monitors() {
    if (!monitors.empty()) return;
    for (const auto& path : lists) {
      GFile* file = g_file_new_for_path(path.c_str());
      GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
      g_object_unref(file);
      if (!monitor) continue;
      g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), this);
      monitors.push_back(monitor);
    }
  }
  void stop_monitors() {
    for (GFileMonitor* monitor : monitors) {
      g_signal_handlers_disconnect_by_data(monitor, this);
      g_file_monitor_cancel(monitor);
      g_object_unref(monitor);
    }
    monitors.clear();
    if (pending_sweep) g_source_remove(pending_sweep);
    pending_sweep = 0;
  }

  // The watch's time is over: a last look, then the files are let go.
  static gboolean expire(gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    Impl* impl = watch->owner;
    impl->sweep();
    watch->timer = 0;
    impl->watches.remove_if([watch](const Watch& w) { return &w == watch; });
    if (impl->watches.empty()) impl->stop_monitors();
    return G_SOURCE_REMOVE;
  }
};

ChosenFilesWatch::ChosenFilesWatch(std::vector<std::string> lists) : impl_(std::make_unique<Impl>()) {
  impl_->lists = std::move(lists);
}

ChosenFilesWatch::~ChosenFilesWatch() {
  for (auto& w : impl_->watches)
    if (w.timer) g_source_remove(w.timer);
  impl_->stop_monitors();
}

ChosenFilesWatch::Listed ChosenFilesWatch::before_dialog() const {
  Listed listed;
  for (std::size_t i = 0; i < impl_->lists.size(); ++i) {
    std::set<std::string> names = listed_uris(impl_->lists[i]);
    // A file of an earlier dialog that the portal has only just recorded is
    // still this program's, not another's.
    for (const auto& uri : impl_->kept_out(i)) names.erase(uri);
    listed.push_back(std::move(names));
  }
  return listed;
}

void ChosenFilesWatch::after_dialog(const Listed& before, const std::vector<std::string>& uris) {
  Impl::Watch watch{impl_.get(), Listed(impl_->lists.size()), g_get_monotonic_time()};
  bool any = false;
  for (const auto& uri : uris) {
    const std::string canonical = canonical_uri(uri);
    for (std::size_t i = 0; i < impl_->lists.size(); ++i) {
      if (i < before.size() && before[i].count(canonical)) continue;
      watch.uris[i].insert(canonical);
      any = true;
    }
  }
  if (!any) return;
  Impl::Watch& added = impl_->watches.emplace_back(std::move(watch));
  added.timer = g_timeout_add_seconds(kWatchSeconds, Impl::expire, &added);
  impl_->start_monitors();
  impl_->sweep();
}

void ChosenFilesWatch::settle() {
  if (impl_->watches.empty()) return;
  const gint64 now = g_get_monotonic_time();
  gint64 until = now;
  for (const auto& w : impl_->watches) until = std::max(until, w.answered_at + gint64{kSettleMs} * 1000);
  until = std::min(until, now + gint64{kSettleMs} * 1000);
  // The main loop is over: the lists are read again on a short beat instead.
  for (;;) {
    impl_->sweep();
    if (g_get_monotonic_time() >= until) break;
    g_usleep(gulong{50} * 1000);
  }
}

}  // namespace velisk::gtk
