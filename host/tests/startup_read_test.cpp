/*
 * Checks that an answer read ahead of time is handed over only while the journal folder is still
 * as it was read. Each test fills a folder, gives prefetch a callback that reads it, and then asks
 * take for the answer. A stored answer is lost once taken, dropped, asked for under another folder
 * or outdated by a change on disk. The wait between filling and prefetching matters, because a
 * folder changed too recently is not read ahead at all.
 */
#include "startup_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "journal_folder.h"
#include "temp_dir.h"

using namespace tarnvale;
using tarnvale::testing::TempDir;
using tarnvale::testing::write_file;

namespace {

// Longer than the window in which a file's times may not yet show a change.
void let_times_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// Gives the tests a sidecar, two days and a notebook, so that the change table has one of each to
// alter or remove.
void fill_journal(const TempDir& dir) {
  write_file(dir / "tarnvale.json", "{\"version\":2}\n");
  write_file(dir / "journals/2024-05-01.md", "first day\n");
  write_file(dir / "journals/2024-05-02.md", "second day\n");
  write_file(dir / "notebooks/idea.md", "2024-05-01 — a thought\n\n");
}

// What the read ahead answers: the folder's texts at the time, so a stale answer shows.
std::string answer_of(const std::string& root) {
  auto tree = read_tree(root);
  std::string out;
  for (const auto& [path, text] : tree.value().files) out += path + "=" + text + ";";
  return out;
}

TEST(StartupRead, HandsOverTheAnswerOnceWhenNothingChanged) {
  TempDir dir;
  fill_journal(dir);
  let_times_settle();
  StartupRead ahead;
  int reads = 0;
  // The callback runs inside prefetch, not later: the counter is already 1 on the next line.
  ahead.prefetch(dir.path().string(), [&] { ++reads; return answer_of(dir.path().string()); });
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ahead.take(dir.path().string()), answer_of(dir.path().string()));
  EXPECT_EQ(ahead.take(dir.path().string()), std::nullopt) << "handed over twice";
}

TEST(StartupRead, AnyChangeSinceTheReadMeansReadingAgain) {
  // Several changes are picked to defeat a simple comparison. "FIRST DAY" has the same length as
  // "first day", the rename brings in identical text as a different file, and chmod alters neither
  // size nor modification time.
  const std::vector<std::pair<std::string, std::function<void(const TempDir&)>>> changes = {
      {"a day rewritten, same length", [](const TempDir& d) { write_file(d / "journals/2024-05-01.md", "FIRST DAY\n"); }},
      {"a day replaced by a rename", [](const TempDir& d) {
         write_file(d / "journals/x.tmp", "first day\n");
         std::filesystem::rename(d / "journals/x.tmp", d / "journals/2024-05-01.md");
       }},
      {"a day added", [](const TempDir& d) { write_file(d / "journals/2024-05-03.md", "third\n"); }},
      {"a day removed", [](const TempDir& d) { std::filesystem::remove(d / "journals/2024-05-02.md"); }},
      {"a notebook appended to", [](const TempDir& d) { write_file(d / "notebooks/idea.md", "2024-05-01 — a thought\n\nmore\n"); }},
      {"the sidecar removed", [](const TempDir& d) { std::filesystem::remove(d / "tarnvale.json"); }},
      {"a day made unreadable", [](const TempDir& d) { ::chmod((d / "journals/2024-05-01.md").c_str(), 0); }},
      {"the notebooks folder removed", [](const TempDir& d) { std::filesystem::remove_all(d / "notebooks"); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // A new folder per case keeps one change from hiding or causing the result of the next.
    TempDir dir;
    fill_journal(dir);
    // Without the wait prefetch would decline to read, and take would return nullopt even if the
    // change itself went unnoticed.
    let_times_settle();
    StartupRead ahead;
    ahead.prefetch(dir.path().string(), [&] { return answer_of(dir.path().string()); });
    change(dir);
    EXPECT_EQ(ahead.take(dir.path().string()), std::nullopt);
  }
}

TEST(StartupRead, NothingIsHandedOverForAnotherFolderOrAfterADrop) {
  TempDir dir;
  TempDir other;
  fill_journal(dir);
  let_times_settle();
  StartupRead ahead;
  ahead.prefetch(dir.path().string(), [&] { return answer_of(dir.path().string()); });
  // Asking for another folder returns nothing and also discards what was stored, as the next line
  // confirms.
  EXPECT_EQ(ahead.take(other.path().string()), std::nullopt);
  EXPECT_EQ(ahead.take(dir.path().string()), std::nullopt) << "kept after a read of another folder";

  ahead.prefetch(dir.path().string(), [&] { return answer_of(dir.path().string()); });
  ahead.drop();
  EXPECT_EQ(ahead.take(dir.path().string()), std::nullopt);
}

// Leaves out the wait on purpose: the files are only just written, so prefetch must return without
// running the callback.
TEST(StartupRead, AFolderChangedAMomentAgoIsNotReadAhead) {
  TempDir dir;
  fill_journal(dir);
  StartupRead ahead;
  int reads = 0;
  // Its times may not show a change made within the same clock tick as the read.
  ahead.prefetch(dir.path().string(), [&] { ++reads; return answer_of(dir.path().string()); });
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(ahead.take(dir.path().string()), std::nullopt);
}

}  // namespace
