// Kills a real process in the middle of its saves, again and again, and checks after every kill
// that the journal folder is whole: each file holds its previous or its new complete text, the
// sidecar and the settings parse, nothing saved before the kill is gone, and the temporary files
// a kill leaves behind are ignored by read_tree. Later saves leave them alone: a save cannot tell
// its own leftover from another program's file at that name, so it takes a fresh name instead.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "crash_generations.h"
#include "journal_folder.h"
#include "settings.h"
#include "settings_test_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tarnvale;
using tarnvale::test_env::read_bytes;

#ifdef TARNVALE_CRASH_WRITER
constexpr const char* WRITER = TARNVALE_CRASH_WRITER;
#else
constexpr const char* WRITER = nullptr;
#endif

long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

class Sandbox {
 public:
  fs::path root() const { return dir_.path() / "journal"; }
  fs::path config() const { return dir_.path() / "config"; }
  fs::path settings_file() const { return config() / APP_IDENTIFIER / "settings.json"; }
  fs::path log() const { return dir_.path() / "saved.log"; }

  pid_t start(long first, long last = -1) const {
    std::vector<std::string> args = {WRITER, root().string(), log().string(), std::to_string(first)};
    if (last >= 0) args.push_back(std::to_string(last));
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config().string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
    }
    auto pointers = [](std::vector<std::string>& v) {
      std::vector<char*> p;
      for (auto& s : v) p.push_back(s.data());
      p.push_back(nullptr);
      return p;
    };
    auto argv = pointers(args);
    auto envp = pointers(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, WRITER, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
  }

  // The last generation the writer reported complete (0 before the first).
  long last_saved() const {
    long last = 0;
    std::string text = read_bytes(log());
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      last = std::atol(text.substr(start, nl - start).c_str());
    }
    return last;
  }

 private:
  test_env::TempDir dir_;
};

std::string text_at(const std::string& path, long generation) {
  return path == SIDECAR_NAME ? crash::sidecar_text(generation) : crash::file_text(path, generation);
}

// "NAME.tmp" or "NAME.tmp.XXXXXX" for a file the saves write; empty for any other name.
std::string temporary_of(const std::string& name) {
  const auto at = name.rfind(".tmp");
  if (at == std::string::npos) return {};
  const std::string rest = name.substr(at + 4);
  if (!rest.empty() && !(rest.size() == 7 && rest[0] == '.')) return {};
  return name.substr(0, at);
}

// The temporary files in the folders the saves write, each checked to belong to a saved file.
std::size_t temporaries_in(const Sandbox& box) {
  std::size_t count = 0;
  for (const fs::path& dir : {box.root(), box.root() / "journals", box.root() / "notebooks", box.settings_file().parent_path()}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp") == std::string::npos) continue;
      const std::string of = temporary_of(name);
      EXPECT_TRUE(of.ends_with(".md") || of == SIDECAR_NAME || of == "settings.json")
          << "a temporary file of no saved file: " << entry.path();
      ++count;
    }
  }
  return count;
}

struct KillReport {
  bool mixed = false;       // some files already new, others still old
  bool temporary = false;   // a temporary file was left behind
};

// Everything that must hold after a kill during generation `saved + 1`; `temporaries` counts the
// temporary files left so far.
KillReport check_folder(const Sandbox& box, const crash::Folder& before, const crash::Folder& after, std::size_t& temporaries) {
  KillReport report;
  auto tree = read_tree(box.root().string());
  EXPECT_TRUE(tree.ok()) << (tree.ok() ? "" : tree.error());
  if (!tree.ok()) return report;
  const FileMap& files = tree.value().files;

  std::set<std::string> paths;
  for (const auto& [p, _] : before.files) paths.insert(p);
  for (const auto& [p, _] : after.files) paths.insert(p);
  for (const auto& [key, _] : files) {
    EXPECT_TRUE(paths.count(key)) << "read_tree gave a file no save wrote: " << key;
  }
  bool any_old = false, any_new = false;
  for (const auto& path : paths) {
    auto old_it = before.files.find(path);
    auto new_it = after.files.find(path);
    const long old_gen = old_it == before.files.end() ? 0 : old_it->second;
    const long new_gen = new_it == after.files.end() ? 0 : new_it->second;
    auto found = files.find(path);
    const bool present = found != files.end();
    auto holds = [&](long generation) {
      return generation == 0 ? !present : present && found->second == text_at(path, generation);
    };
    const bool is_old = holds(old_gen);
    const bool is_new = holds(new_gen);
    EXPECT_TRUE(is_old || is_new) << path << " holds neither its previous nor its new text ("
                                  << (present ? std::to_string(found->second.size()) + " bytes" : "absent") << ")";
    if (old_gen != new_gen) {
      any_old = any_old || (is_old && !is_new);
      any_new = any_new || (is_new && !is_old);
    }
  }
  report.mixed = any_old && any_new;

  if (auto sidecar = files.find(SIDECAR_NAME); sidecar != files.end()) {
    EXPECT_FALSE(nlohmann::json::parse(sidecar->second, nullptr, false).is_discarded()) << "the sidecar does not parse";
  }

  if (before.generation > 0) {
    EXPECT_TRUE(fs::exists(box.settings_file())) << "the settings file was lost";
  }
  if (fs::exists(box.settings_file())) {
    const std::string text = read_bytes(box.settings_file());
    auto parsed = parse_settings_file(text);
    EXPECT_TRUE(parsed.ok()) << "the settings do not parse: " << (parsed.ok() ? "" : parsed.error());
    EXPECT_TRUE(text == encode_settings_file(crash::settings_data_dir(before.generation)) ||
                text == encode_settings_file(crash::settings_data_dir(after.generation)))
        << "settings hold neither the previous nor the new folder: " << text;
  }

  const std::size_t now = temporaries_in(box);
  report.temporary = now > temporaries;
  temporaries = now;
  return report;
}

TEST(CrashConsistency, EveryKillLeavesEachFileWholeAndNothingSavedLost) {
  if (WRITER == nullptr) GTEST_SKIP() << "host_crash_writer is not part of this build";
  const long kills = env_number("TARNVALE_CRASH_KILLS", 200);
  const auto seed = static_cast<unsigned>(env_number("TARNVALE_CRASH_SEED", std::random_device{}()));
  std::printf("crash seed %u (TARNVALE_CRASH_SEED replays it)\n", seed);
  std::mt19937 random(seed);
  Sandbox box;

  // A first uninterrupted run sets the pace: kills then land anywhere from start-up to a few
  // generations in.
  const auto t0 = std::chrono::steady_clock::now();
  pid_t warmup = box.start(1, 3);
  ASSERT_GT(warmup, 0);
  int status = 0;
  ASSERT_EQ(waitpid(warmup, &status, 0), warmup);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed on its own";
  const auto pace = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  ASSERT_EQ(box.last_saved(), 3);

  crash::Folder saved;
  for (long g = 1; g <= 3; ++g) saved.apply(g);
  long interrupted = 0, temporary = 0;
  std::size_t temporaries = 0;
  std::uniform_int_distribution<long> delay(0, pace.count() * 3 / 2);
  for (long k = 0; k < kills; ++k) {
    pid_t pid = box.start(saved.generation + 1);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << WEXITSTATUS(status);

    const long last = box.last_saved();
    ASSERT_GE(last, saved.generation) << "the log lost a generation";
    while (saved.generation < last) saved.apply(saved.generation + 1);
    crash::Folder next = saved;
    next.apply(saved.generation + 1);
    SCOPED_TRACE("kill " + std::to_string(k + 1) + " during generation " + std::to_string(next.generation));
    KillReport report = check_folder(box, saved, next, temporaries);
    interrupted += report.mixed || report.temporary;
    temporary += report.temporary;
    if (::testing::Test::HasFailure()) return;
  }

  // Once a save runs to its end, every file holds its saved text.
  pid_t pid = box.start(saved.generation + 1, saved.generation + 2);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  saved.apply(saved.generation + 1);
  saved.apply(saved.generation + 1);
  check_folder(box, saved, saved, temporaries);
  auto tree = read_tree(box.root().string());
  ASSERT_TRUE(tree.ok());
  for (const auto& [path, generation] : saved.files) {
    auto found = tree.value().files.find(path);
    if (generation != 0) {
      ASSERT_NE(found, tree.value().files.end()) << path;
      EXPECT_EQ(found->second, text_at(path, generation)) << path;
    } else {
      EXPECT_EQ(found, tree.value().files.end()) << path;
    }
  }

  std::printf("kills: %ld; generations saved: %ld; kills that cut a save short: %ld; that left a temporary file: %ld\n",
              kills, saved.generation, interrupted, temporary);
  // Kills that all fell between saves would prove nothing.
  EXPECT_GT(interrupted, 0);
}

}  // namespace
