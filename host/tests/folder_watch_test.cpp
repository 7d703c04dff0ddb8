/*
 * Drives a FolderWatch against real temporary folders and compares the set of paths it reports
 * with the set each file operation should cause. WatchLoop owns the main loop: reports_after
 * performs an operation, writes a sentinel file and runs the loop until the watch's callback sees
 * that sentinel. The folder must be under watch before reports_after is called, or the loop ends
 * only by its timeout.
 */
#include "folder_watch.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace tarnvale;
using tarnvale::testing::TempDir;
using tarnvale::testing::write_file;

namespace {

// Has to be a name the watch reports, since its report is what ends the loop.
constexpr const char* SENTINEL = "journals/zz-sentinel.md";

// A real main loop on a context of its own, the way the app's main thread runs the watch.
class WatchLoop {
 public:
  // GIO file monitors deliver their events to the context that is the thread's default when they
  // are created, so the push has to come before any call to watch().
  WatchLoop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    g_main_context_push_thread_default(context_);
  }
  ~WatchLoop() {
    // Members are destroyed only after this body has run, so the watch gives up its folder here,
    // while its context and loop still exist.
    watch_.watch("");
    g_main_context_pop_thread_default(context_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  FolderWatch& watch() { return watch_; }

  // Does `act`, then writes a sentinel file: once the sentinel's report is in, every event of the
  // act has been seen (one inotify queue keeps their order). Returns all reported but the sentinel.
  std::set<std::string> reports_after(const fs::path& root, const std::function<void()>& act) {
    act();
    write_file(root / SENTINEL, "done");
    // Only keeps a broken watch from hanging the run.
    GSource* guard = g_timeout_source_new_seconds(20);
    g_source_set_callback(guard, [](gpointer loop) {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_, nullptr);
    g_source_attach(guard, context_);
    g_main_loop_run(loop_);
    // When the sentinel arrives first the guard is still attached, and left there it could quit
    // the loop of a later call on the same object.
    g_source_destroy(guard);
    g_source_unref(guard);
    EXPECT_TRUE(reported_.count(SENTINEL)) << "the sentinel was never reported";
    std::set<std::string> reported = std::move(reported_);
    reported.erase(SENTINEL);
    // A moved-from set has no specified content. A sentinel left in it would make the next call
    // quit at its first report, before its own events were in.
    reported_.clear();
    return reported;
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::set<std::string> reported_;
  // Declared last because the callback uses reported_ and loop_: both are then set up before the
  // watch and outlive it.
  FolderWatch watch_{[this](const std::string&, const std::vector<std::string>& paths) {
    reported_.insert(paths.begin(), paths.end());
    if (reported_.count(SENTINEL)) g_main_loop_quit(loop_);
  }};
};

// The temporary file sits beside its target, so the rename stays within one file system and
// replaces the target in a single step.
void rename_over(const fs::path& target, const std::string& tmp_name, const std::string& text) {
  write_file(target.parent_path() / tmp_name, text);
  fs::rename(target.parent_path() / tmp_name, target);
}

}  // namespace

TEST(FolderWatch, ReportsEachChangedJournalFileOnceAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& root)> act;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"rename over", [](const fs::path& r) { rename_over(r / "journals/d.md", "d.md.tmp", "new"); }, {"journals/d.md"}},
      {"written in place",
       [](const fs::path& r) { std::ofstream(r / "journals/d.md", std::ios::app) << " more"; },
       {"journals/d.md"}},
      {"created", [](const fs::path& r) { write_file(r / "journals/new.md", "x"); }, {"journals/new.md"}},
      {"deleted", [](const fs::path& r) { fs::remove(r / "journals/d.md"); }, {"journals/d.md"}},
      {"moved away", [](const fs::path& r) { fs::rename(r / "journals/d.md", r / "d.md"); }, {"journals/d.md"}},
      {"moved in", [](const fs::path& r) {
         // In the root a plain .md file is not reported, as loose.md shows further down, so only
         // the name it ends up under is expected.
         write_file(r / "outside.md", "x");
         fs::rename(r / "outside.md", r / "notebooks/in.md");
       }, {"notebooks/in.md"}},
      {"notebook by a sync service's temporary",
       [](const fs::path& r) { rename_over(r / "notebooks/n.md", ".syncthing.n.md.tmp", "new"); },
       {"notebooks/n.md"}},
      {"sidecar", [](const fs::path& r) { rename_over(r / "tarnvale.json", "tarnvale.json.tmp", "{}"); }, {"tarnvale.json"}},
      {"conflict copies of a day and of the sidecar",
       [](const fs::path& r) {
         write_file(r / "journals/d.sync-conflict-20240501-120000-ABCDEFG.md", "x");
         write_file(r / "tarnvale.sync-conflict-20240501-120000-ABCDEFG.json", "{}");
       },
       {"journals/d.sync-conflict-20240501-120000-ABCDEFG.md", "tarnvale.sync-conflict-20240501-120000-ABCDEFG.json"}},
      {"a sync service's own files",
       [](const fs::path& r) {
         // The leading dot rules these out even where the extension fits, as with .stignore.md.
         write_file(r / "journals/.syncthing.d.md.tmp", "x");
         write_file(r / "journals/.d.md.~1a2b", "x");
         write_file(r / "notebooks/.stignore.md", "x");
         fs::create_directories(r / ".stfolder");
         write_file(r / ".syncthing.tarnvale.json.tmp", "x");
         // Starts and ends like the sidecar's name but is neither the sidecar nor a conflict copy
         // of it.
         write_file(r / "tarnvale-notes.json", "x");
       },
       {}},
      {"other names",
       [](const fs::path& r) {
         write_file(r / "journals/d.md.tmp", "x");
         fs::remove(r / "journals/d.md.tmp");
         write_file(r / "journals/notes.txt", "x");
         // The extension is matched by case, so .MD does not count; the next file is one folder
         // too deep.
         write_file(r / "journals/Upper.MD", "x");
         write_file(r / "journals/sub/deep.md", "x");
         write_file(r / "loose.md", "x");
         write_file(r / "tarnvale.json.tmp", "x");
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "journals/d.md", "old");
    write_file(dir / "notebooks/n.md", "old");
    write_file(dir / "tarnvale.json", "{\"version\":2}");
    WatchLoop loop;
    // The starting files are written before the watch begins, so that they cause no reports of
    // their own.
    ASSERT_TRUE(loop.watch().watch(dir.path().string()).ok());
    EXPECT_EQ(loop.reports_after(dir.path(), [&] { c.act(dir.path()); }), c.expected);
  }
}

TEST(FolderWatch, WatchesASubfolderThatAppearsLaterAndReportsWhatItHolds) {
  TempDir dir;
  WatchLoop loop;
  ASSERT_TRUE(loop.watch().watch(dir.path().string()).ok());
  // The folder and its file appear almost together, so the file may exist before the new folder is
  // watched; it must be reported all the same.
  EXPECT_EQ(loop.reports_after(dir.path(), [&] { write_file(dir / "journals/a.md", "first day"); }),
            std::set<std::string>{"journals/a.md"});
  // Watched from now on like any other.
  EXPECT_EQ(loop.reports_after(dir.path(), [&] { rename_over(dir / "journals/a.md", "a.md.tmp", "edited"); }),
            std::set<std::string>{"journals/a.md"});
  // A whole folder moved away takes its files with it.
  EXPECT_EQ(loop.reports_after(dir.path(),
                               [&] {
                                 fs::remove(dir / SENTINEL);
                                 fs::rename(dir / "journals", dir / "elsewhere");
                               }),
            std::set<std::string>{"journals/a.md"});
}

TEST(FolderWatch, RefusesARootThatIsNoAbsolutePath) {
  WatchLoop loop;
  // The explicit length keeps the NUL inside the string; without it the text would end at "/tmp",
  // a valid absolute path.
  for (const std::string& root : {std::string("relative"), std::string("/tmp\0x", 6)}) {
    auto r = loop.watch().watch(root);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Invalid journal path.");
    EXPECT_EQ(loop.watch().root(), "");
  }
}
