/*
 * Sends page commands through dispatch and checks which paths the session's Grants let them touch.
 * The fixture keeps several seeded folders under one temporary folder; new_session restores their
 * seeds and the saved settings and swaps in fresh grants, so a case starts from a known state. An
 * allowed command is judged by its effect, a refused one by its exact error text and, where a
 * snapshot was taken, by the whole temporary folder being unchanged. Journal folders are matched
 * by their exact text, while text files need the dialog that fits the direction: open for reading,
 * save for writing.
 */
#include "grants.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "commands.h"
#include "folder_watch.h"
#include "settings.h"
#include "settings_test_env.h"

namespace tarnvale {
namespace {

using nlohmann::json;
using test_env::read_bytes;
using test_env::ScopedEnv;
using test_env::TempDir;
using test_env::write_bytes;
namespace fs = std::filesystem;

constexpr const char* SEED = "journals/2024-01-01.md";
constexpr const char* SEED_TEXT = "seed text";
constexpr const char* NEW = "journals/2024-01-02.md";

// Every entry under the folder, files with their bytes and links with their targets: what a
// refused command must leave exactly as it was, the settings and the trash among them.
std::map<std::string, std::string> snapshot(const fs::path& base) {
  // Keyed by relative path, so two snapshots compare equal whatever order the folder was walked
  // in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    const std::string rel = entry.path().lexically_relative(base).string();
    // Asked before is_regular_file, which looks through a link and would record the target's bytes
    // instead of the link.
    if (entry.is_symlink()) {
      entries[rel] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[rel] = read_bytes(entry.path());
    } else {
      entries[rel] = "(folder)";
    }
  }
  return entries;
}

// A home of its own holding the remembered journal folder, the default one, one chosen in the
// folder dialog this session, and ~/.ssh, each with one day file in it.
class GrantsTest : public ::testing::Test {
 protected:
  GrantsTest() {
    fs::create_directory_symlink(remembered(), tmp_.path() / "link");
    new_session();
    app_.folder_watch = &watch_;
  }

  fs::path home() const { return tmp_.path() / "home"; }
  fs::path remembered() const { return tmp_.path() / "journal"; }
  fs::path default_folder() const { return home() / "Documents" / "Tarnvale"; }
  fs::path picked() const { return tmp_.path() / "picked"; }
  fs::path outside() const { return home() / ".ssh"; }

  // A fresh start: every folder holds its seed, the settings remember `remembered()`, and only
  // `picked()` was chosen in the dialog.
  void new_session() {
    for (const auto& folder : {remembered(), default_folder(), picked(), outside()}) {
      write_bytes(folder / SEED, SEED_TEXT);
      fs::remove(folder / NEW);
    }
    // Called directly, not through dispatch, so the settings can be put in place whatever the
    // grants say.
    ASSERT_TRUE(save_settings(app_, remembered().string()).ok());
    // A new object forgets what earlier cases chose or used. The assignment destroys the old one,
    // so app_ has to be pointed at the new one below.
    grants_ = std::make_unique<Grants>();
    grants_->allow_folder(picked().string());
    app_.grants = grants_.get();
  }

  Reply call(const std::string& name, const json& args) {
    auto reply = dispatch(name, args, app_);
    EXPECT_TRUE(reply.has_value()) << name;
    return reply.value_or(Reply{});
  }

  static std::string error_of(const Reply& reply) {
    const json value = json::parse(reply.json);
    // A reply that is not a failure comes back as a text no refusal equals, so the failed
    // comparison prints what the command did answer.
    return !reply.ok && value.is_string() ? value.get<std::string>() : "(not a failure: " + reply.json + ")";
  }

  // Must come before the environment members: home() reads tmp_ while they are being built.
  TempDir tmp_;
  ScopedEnv home_env_{"HOME", home().string()};
  // Without XDG_CONFIG_HOME the settings go under .config in the temporary home, where a test
  // below overwrites them.
  ScopedEnv config_env_{"XDG_CONFIG_HOME", std::nullopt};
  FolderWatch watch_{[](const std::string&, const std::vector<std::string>&) {}};
  std::unique_ptr<Grants> grants_;
  AppHandle app_;
};

struct CommandCase {
  const char* name;
  std::function<json(const std::string& root)> args;
  // Whether the command did its work at root.
  std::function<bool(const Reply&, const fs::path& root)> did;
};

TEST_F(GrantsTest, FolderCommandsActOnlyInTheJournalFolder) {
  const auto read_seed = [](const Reply& r, const fs::path&) {
    return r.ok && r.json.find(SEED_TEXT) != std::string::npos;
  };
  const auto wrote_new = [](const Reply& r, const fs::path& root) {
    return r.ok && read_bytes(root / NEW) == "new";
  };
  const auto removed_seed = [](const Reply& r, const fs::path& root) {
    return r.ok && !fs::exists(root / SEED);
  };
  // write_files and remove_files are listed twice, once blind and once with the expected texts,
  // since both forms have to respect the grants. A null expectation means that no file should be
  // there.
  const std::vector<CommandCase> commands = {
      {"read_tree", [](const std::string& root) { return json{{"root", root}}; }, read_seed},
      {"read_files", [](const std::string& root) { return json{{"root", root}, {"paths", {SEED}}}; }, read_seed},
      {"write_files", [](const std::string& root) { return json{{"root", root}, {"files", {{NEW, "new"}}}}; }, wrote_new},
      {"write_files",
       [](const std::string& root) { return json{{"root", root}, {"files", {{NEW, "new"}}}, {"expected", {{NEW, nullptr}}}}; },
       wrote_new},
      {"remove_files", [](const std::string& root) { return json{{"root", root}, {"paths", {SEED}}}; }, removed_seed},
      {"remove_files",
       [](const std::string& root) { return json{{"root", root}, {"paths", {SEED}}, {"expected", {{SEED, SEED_TEXT}}}}; },
       removed_seed},
      {"save_settings", [](const std::string& root) { return json{{"dataDir", root}}; },
       [this](const Reply& r, const fs::path& root) { return r.ok && load_settings(app_).value().dataDir == root.string(); }},
      {"watch_folder", [](const std::string& root) { return json{{"root", root}}; },
       [this](const Reply& r, const fs::path& root) { return r.ok && grants_->watched() == root.string(); }},
  };
  struct Root {
    std::string what;
    std::string path;
    bool allowed;
  };
  // Three roots are allowed and nine refused. Several of the nine reach an allowed folder by
  // another spelling, since the comparison is of text, not of what the path leads to. The NUL case
  // gives its length, 3, because the literal would otherwise end at the NUL; a C call would also
  // stop there and land in the remembered folder.
  const std::vector<Root> roots = {
      {"the remembered folder", remembered().string(), true},
      {"the default folder", default_folder().string(), true},
      {"a folder chosen in the dialog", picked().string(), true},
      {"another folder", outside().string(), false},
      {"the remembered folder with a slash", remembered().string() + "/", false},
      {"a path through the chosen folder", (picked() / ".." / "home" / ".ssh").string(), false},
      {"the default folder spelled another way", (default_folder() / ".." / "Tarnvale").string(), false},
      {"a link to the remembered folder", (tmp_.path() / "link").string(), false},
      {"a folder inside the remembered one", (remembered() / "journals").string(), false},
      {"the remembered folder cut by a NUL", remembered().string() + std::string("\0/x", 3), false},
      {"a relative path", "journal", false},
      {"nothing", "", false},
  };
  // 8 commands by 12 roots, less the skipped pair, make 95 calls, 24 of them allowed.
  for (const auto& command : commands) {
    for (const auto& root : roots) {
      if (command.name == std::string("watch_folder") && root.path.empty()) continue;  // stops watching
      SCOPED_TRACE(std::string(command.name) + " " + command.args(root.path).dump() + " (" + root.what + ")");
      // Needed for every pair: remove_files takes the seed away, save_settings changes the
      // remembered folder, and an allowed command may leave a folder granted.
      new_session();
      const auto before = snapshot(tmp_.path());
      const Reply reply = call(command.name, command.args(root.path));
      if (root.allowed) {
        EXPECT_TRUE(command.did(reply, root.path)) << reply.json;
      } else {
        EXPECT_EQ(error_of(reply), NOT_THE_JOURNAL_FOLDER);
        EXPECT_EQ(snapshot(tmp_.path()), before) << "a refused command changed something";
        // The grants are new in this round, so a watched folder could only come from the refused
        // call.
        EXPECT_EQ(grants_->watched(), "");
      }
    }
  }
}

TEST_F(GrantsTest, AFolderAllowedOnceStaysAllowedForTheSession) {
  const auto write = [&](const fs::path& root) {
    return call("write_files", {{"root", root.string()}, {"files", {{NEW, "new"}}}});
  };
  // The journal is changed to the chosen folder while a save to the old one is still on its way.
  ASSERT_TRUE(call("read_tree", {{"root", remembered().string()}}).ok);
  // picked() may be saved because the dialog allowed it in new_session. The earlier read_tree used
  // the remembered folder, and that use keeps it allowed after the settings name another.
  ASSERT_TRUE(call("save_settings", {{"dataDir", picked().string()}}).ok);
  EXPECT_TRUE(write(remembered()).ok);
  EXPECT_TRUE(write(picked()).ok);

  // A folder remembered when the session began but changed away from before it was ever used is
  // no longer the journal's.
  new_session();
  ASSERT_TRUE(call("save_settings", {{"dataDir", picked().string()}}).ok);
  EXPECT_EQ(error_of(write(remembered())), NOT_THE_JOURNAL_FOLDER);

  // Settings that cannot be read remember nothing; the default folder is still the journal's.
  new_session();
  // An unfinished JSON object, so loading fails; the default folder does not depend on the
  // settings.
  write_bytes(home() / ".config" / "com.fenwold.tarnvale" / "settings.json", "{");
  EXPECT_EQ(error_of(write(remembered())), NOT_THE_JOURNAL_FOLDER);
  EXPECT_TRUE(write(default_folder()).ok);
}

TEST_F(GrantsTest, TextFilesOnlyWhereTheMatchingDialogChoseThem) {
  // Outside the journal folders that new_session sets up, so none of their grants can explain a
  // read or a write here.
  const fs::path file = tmp_.path() / "exports" / "journal.md";
  const auto read = [&](const std::string& path) { return call("read_text_file", {{"path", path}}); };
  const auto write = [&](const std::string& path) { return call("write_text_file", {{"path", path}, {"contents", "written"}}); };
  struct Case {
    std::string what;
    std::function<void(Grants&)> chose;
    bool may_read;
    bool may_write;
  };
  // The two dialogs grant separate things, so a file picked to open cannot be written and one
  // picked to save cannot be read. Allowing the folder around it gives neither.
  const Case cases[] = {
      {"nothing chosen", [](Grants&) {}, false, false},
      {"chosen in the open dialog", [&](Grants& g) { g.chose_file_to_open(file.string()); }, true, false},
      {"chosen in the save dialog", [&](Grants& g) { g.chose_file_to_save(file.string()); }, false, true},
      {"another file chosen in both", [&](Grants& g) {
         g.chose_file_to_open((file.parent_path() / "other.md").string());
         g.chose_file_to_save((file.parent_path() / "other.md").string());
       }, false, false},
      {"its folder chosen in the folder dialog", [&](Grants& g) { g.allow_folder(file.parent_path().string()); }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    new_session();
    write_bytes(file, "on disk");
    c.chose(*grants_);
    auto before = snapshot(tmp_.path());
    const Reply r = read(file.string());
    if (c.may_read) {
      // The reply is JSON, hence the quotes inside the expected text.
      EXPECT_EQ(r.json, "\"on disk\"");
    } else {
      EXPECT_EQ(error_of(r), NOT_A_CHOSEN_FILE);
    }
    const Reply w = write(file.string());
    if (c.may_write) {
      EXPECT_TRUE(w.ok) << w.json;
      EXPECT_EQ(read_bytes(file), "written");
    } else {
      EXPECT_EQ(error_of(w), NOT_A_CHOSEN_FILE);
      EXPECT_EQ(snapshot(tmp_.path()), before);
    }
  }
  // The chosen file's path spelled another way is another path.
  new_session();
  grants_->chose_file_to_open(file.string());
  grants_->chose_file_to_save(file.string());
  // Both spellings normalise to the chosen path, and operator/ keeps the dot as written.
  for (const std::string& other : {(file.parent_path() / "." / "journal.md").string(), tmp_.path().string() + "/exports//journal.md"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(error_of(read(other)), NOT_A_CHOSEN_FILE);
    EXPECT_EQ(error_of(write(other)), NOT_A_CHOSEN_FILE);
  }
  EXPECT_EQ(read_bytes(file), "on disk");
}

TEST_F(GrantsTest, WithoutGrantsEveryPathIsRefused) {
  // The folders used below are allowed in the other tests, so the missing grants alone explain
  // their refusal.
  app_.grants = nullptr;
  const auto before = snapshot(tmp_.path());
  const std::string journal = remembered().string();
  EXPECT_EQ(error_of(call("read_tree", {{"root", journal}})), NOT_THE_JOURNAL_FOLDER);
  EXPECT_EQ(error_of(call("write_files", {{"root", default_folder().string()}, {"files", {{NEW, "x"}}}})), NOT_THE_JOURNAL_FOLDER);
  EXPECT_EQ(error_of(call("save_settings", {{"dataDir", journal}})), NOT_THE_JOURNAL_FOLDER);
  EXPECT_EQ(error_of(call("watch_folder", {{"root", journal}})), NOT_THE_JOURNAL_FOLDER);
  EXPECT_EQ(error_of(call("read_text_file", {{"path", (remembered() / SEED).string()}})), NOT_A_CHOSEN_FILE);
  EXPECT_EQ(error_of(call("write_text_file", {{"path", (remembered() / NEW).string()}, {"contents", "x"}})), NOT_A_CHOSEN_FILE);
  EXPECT_EQ(snapshot(tmp_.path()), before);
}

}  // namespace
}  // namespace tarnvale
