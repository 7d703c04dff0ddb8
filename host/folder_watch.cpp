#include "folder_watch.h"

#include <gio/gio.h>

#include <cstring>
#include <set>

#include "journal_folder.h"

namespace tarnvale {
namespace {

constexpr const char* SUBFOLDERS[] = {JOURNALS_DIR, NOTEBOOKS_DIR};

bool is_folder(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

// Unmount notices say nothing about any one file.
bool about_a_file(GFileMonitorEvent event) {
  return event != G_FILE_MONITOR_EVENT_PRE_UNMOUNT && event != G_FILE_MONITOR_EVENT_UNMOUNTED;
}

// Events by which an entry itself appears, disappears or is renamed; a subfolder's own "changed"
// events (its time stamps) say nothing about the files inside.
bool entry_comes_or_goes(GFileMonitorEvent event) {
  switch (event) {
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
    case G_FILE_MONITOR_EVENT_RENAMED:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct FolderWatch::Impl {
  struct Sub {
    Impl* owner = nullptr;
    const char* name = nullptr;
    GFile* dir = nullptr;
    GFileMonitor* monitor = nullptr;
    // Journal files last seen inside, reported as changed when the folder itself goes away.
    std::set<std::string> known;
  };

  Listener listener;
  unsigned coalesce_ms;
  std::string root;
  GMainContext* context = nullptr;
  GFile* root_file = nullptr;
  GFileMonitor* root_monitor = nullptr;
  Sub subs[2];
  std::set<std::string> pending;
  GSource* timer = nullptr;

  Impl(Listener l, unsigned ms) : listener(std::move(l)), coalesce_ms(ms) {
    for (size_t i = 0; i < 2; ++i) {
      subs[i].owner = this;
      subs[i].name = SUBFOLDERS[i];
    }
  }
  ~Impl() { stop(); }

  static void drop_monitor(GFileMonitor*& monitor, gpointer data) {
    if (monitor == nullptr) return;
    g_signal_handlers_disconnect_by_data(monitor, data);
    g_file_monitor_cancel(monitor);
    g_clear_object(&monitor);
  }

  void stop() {
    for (Sub& sub : subs) {
      drop_monitor(sub.monitor, &sub);
      g_clear_object(&sub.dir);
      sub.known.clear();
    }
    drop_monitor(root_monitor, this);
    g_clear_object(&root_file);
    if (timer != nullptr) {
      g_source_destroy(timer);
      g_source_unref(timer);
      timer = nullptr;
    }
    pending.clear();
    if (context != nullptr) g_main_context_unref(context);
    context = nullptr;
    root.clear();
  }

  void note(const std::string& path) {
    pending.insert(path);
    if (timer != nullptr) return;
    // Counted from the first event, not the last, so a steady stream of writes still gets reported.
    timer = g_timeout_source_new(coalesce_ms);
    g_source_set_callback(timer, deliver, this, nullptr);
    g_source_attach(timer, context);
  }

  static gboolean deliver(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    g_source_unref(self->timer);
    self->timer = nullptr;
    const std::vector<std::string> paths(self->pending.begin(), self->pending.end());
    self->pending.clear();
    // The listener may stop or move the watch.
    const std::string root = self->root;
    if (!paths.empty()) self->listener(root, paths);
    return G_SOURCE_REMOVE;
  }

  // Called when a subfolder may have appeared, gone or been replaced: what was inside counts as
  // changed, and what is inside now too, since it may have been made before the monitor was.
  void refresh(Sub& sub, bool report) {
    if (report) {
      for (const auto& name : sub.known) note(std::string(sub.name) + "/" + name);
    }
    drop_monitor(sub.monitor, &sub);
    g_clear_object(&sub.dir);
    sub.known.clear();
    const std::string folder = root + "/" + sub.name;
    if (!is_folder(folder)) return;
    sub.dir = g_file_new_for_path(folder.c_str());
    sub.monitor = g_file_monitor_directory(sub.dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    if (sub.monitor != nullptr) g_signal_connect(sub.monitor, "changed", G_CALLBACK(on_sub_changed), &sub);
    g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (dir == nullptr) return;
    while (const char* name = g_dir_read_name(dir)) {
      if (!journal_file_name(name)) continue;
      sub.known.insert(name);
      if (report) note(std::string(sub.name) + "/" + name);
    }
  }

  static void on_root_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!about_a_file(event)) return;
    for (GFile* f : {file, other}) {
      if (f == nullptr || !g_file_has_parent(f, self->root_file)) continue;
      g_autofree char* name = g_file_get_basename(f);
      if (std::strcmp(name, SIDECAR_NAME) == 0 || sidecar_copy_name(name)) {
        self->note(name);
        continue;
      }
      if (!entry_comes_or_goes(event)) continue;
      for (Sub& sub : self->subs) {
        if (std::strcmp(name, sub.name) == 0) self->refresh(sub, true);
      }
    }
  }

  static void on_sub_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
    auto* sub = static_cast<Sub*>(data);
    if (!about_a_file(event)) return;
    auto consider = [sub](GFile* f, bool present) {
      if (f == nullptr || !g_file_has_parent(f, sub->dir)) return;
      g_autofree char* name = g_file_get_basename(f);
      if (!journal_file_name(name)) return;
      if (present) {
        sub->known.insert(name);
      } else {
        sub->known.erase(name);
      }
      sub->owner->note(std::string(sub->name) + "/" + name);
    };
    switch (event) {
      case G_FILE_MONITOR_EVENT_DELETED:
      case G_FILE_MONITOR_EVENT_MOVED_OUT:
        consider(file, false);
        break;
      case G_FILE_MONITOR_EVENT_RENAMED:
        // A sync service's "X.tmp" renamed onto "Y.md" is a change of Y.md.
        consider(file, false);
        consider(other, true);
        break;
      default:
        consider(file, true);
        break;
    }
  }
};

FolderWatch::FolderWatch(Listener listener, unsigned coalesce_ms)
    : impl_(std::make_unique<Impl>(std::move(listener), coalesce_ms)) {}

FolderWatch::~FolderWatch() = default;

const std::string& FolderWatch::root() const { return impl_->root; }

Result<Done> FolderWatch::watch(const std::string& root) {
  impl_->stop();
  if (root.empty()) return Done{};
  // As for every folder command: a relative root or one cut short by a NUL names another folder.
  if (root.front() != '/' || root.find('\0') != std::string::npos) return fail(INVALID_JOURNAL_PATH);
  Impl& w = *impl_;
  w.root = root;
  w.context = g_main_context_ref_thread_default();
  w.root_file = g_file_new_for_path(root.c_str());
  g_autoptr(GError) error = nullptr;
  // A root that does not exist yet is watched for its appearance.
  w.root_monitor = g_file_monitor_directory(w.root_file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  if (w.root_monitor == nullptr) {
    std::string message = error != nullptr ? error->message : "cannot watch the folder";
    w.stop();
    return fail(message);
  }
  g_signal_connect(w.root_monitor, "changed", G_CALLBACK(Impl::on_root_changed), &w);
  for (auto& sub : w.subs) w.refresh(sub, false);
  return Done{};
}

}  // namespace tarnvale
