#include "opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "commands.h"
#include "grants.h"
#include "io_error.h"
#include "settings.h"
#include "settings_test_env.h"

namespace tarnvale {
namespace {

using test_env::eventually;
using test_env::read_bytes;
using test_env::ScopedEnv;
using test_env::TempDir;
using test_env::write_bytes;
namespace fs = std::filesystem;
using nlohmann::json;

// A stand-in xdg-open first on PATH: after OPENER_DELAY seconds it appends its process id to
// OPENER_LOG.pid and its one argument, NUL-terminated, to OPENER_LOG.
class OpenerTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so tmp_ already exists and PATH already
  // names the folder the script is written to.
  OpenerTest() {
    write_bytes(bin() / "xdg-open",
                "#!/bin/sh\n"
                "sleep \"$OPENER_DELAY\"\n"
                "echo $$ >> \"$OPENER_LOG.pid\"\n"
                "printf '%s\\000' \"$1\" >> \"$OPENER_LOG\"\n");
    // Without the execute permission the PATH search would pass over the script and could start
    // the system's real opener.
    fs::permissions(bin() / "xdg-open", fs::perms::owner_all);
  }

  fs::path bin() const { return tmp_.path() / "bin"; }
  fs::path log() const { return tmp_.path() / "opened"; }

  std::vector<std::string> opened() const {
    std::vector<std::string> arguments;
    std::string bytes = read_bytes(log());
    // Splits at each NUL, so arguments may contain spaces or line breaks. Bytes with no NUL after
    // them are ignored, which keeps a half-written record from being counted.
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    return arguments;
  }

  // Waits for the stand-in to record one more argument and returns it.
  std::string next_opened() {
    // Takes the index of the next record and moves the count on even if the wait fails.
    std::size_t before = expected_count_++;
    if (!eventually([&] { return opened().size() > before; })) return "(the opener never ran)";
    return opened()[before];
  }

  // Must stay the first member: the environment values below are built from its path through bin()
  // and log().
  TempDir tmp_;
  // The old PATH is kept behind the new folder because the script still needs to find sleep.
  ScopedEnv path_env_{"PATH", bin().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
  ScopedEnv log_env_{"OPENER_LOG", log().string()};
  ScopedEnv delay_env_{"OPENER_DELAY", "0"};
  std::size_t expected_count_ = 0;
};

TEST_F(OpenerTest, OpenUrlPassesTrimmedWebAddressesAndRejectsTheRest) {
  struct Case {
    std::string url;
    std::string opened;  // empty: "Invalid url."
  };
  const Case cases[] = {
      {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
      {"  \n https://example.com/ \r\n\t", "https://example.com/"},
      {"\u00A0\u3000\uFEFF\u2003http://example.com/x\u2028\u205F\u202F\v\f", "http://example.com/x"},
      {"https://example.com/ \u0085", "https://example.com/ \u0085"},
      {"http://", "http://"},
      {"HTTPS://example.com", ""},
      {"Http://example.com", ""},
      {"mailto:ana@example.com", ""},
      {"ftp://example.com/file", ""},
      {"file:///etc", ""},
      {"example.com", ""},
      {"http:/example.com", ""},
      {"", ""},
      {" \t\u3000 ", ""},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto result = open_url(c.url);
    if (c.opened.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), "Invalid url.");
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(next_opened(), c.opened);
      expected.push_back(c.opened);
    }
  }
  // Anything a rejected call had started would have been recorded before this last one.
  ASSERT_TRUE(open_url("https://last.example").ok());
  EXPECT_EQ(next_opened(), "https://last.example");
  expected.push_back("https://last.example");
  // The complete log is compared, so a refused address that had reached the opener would appear as
  // an extra entry.
  EXPECT_EQ(opened(), expected);
}

// Where the page has no folder open the host opens the remembered one, else the default one;
// whatever the page sends with the command, only that folder's file:// URI reaches the opener.
TEST_F(OpenerTest, OpenDataDirOpensOnlyTheJournalFolderAsItsUri) {
  ScopedEnv home("HOME", (tmp_.path() / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  const fs::path watched = tmp_.path() / "my journal \u00e9%";
  const fs::path remembered = tmp_.path() / "remembered";
  const fs::path fallback = tmp_.path() / "home" / "Documents" / "Tarnvale";
  const fs::path cwd = tmp_.path() / "cwd";
  for (const auto& folder : {watched, remembered, cwd}) fs::create_directories(folder);
  const std::string uri = "file://" + tmp_.path().string();
  struct ScopedCwd {
    fs::path before = fs::current_path();
    explicit ScopedCwd(const fs::path& to) { fs::current_path(to); }
    ~ScopedCwd() { fs::current_path(before); }
  } in_cwd(cwd);

  Grants grants;
  AppHandle app;
  app.grants = &grants;
  const auto open = [&](const json& args) {
    auto reply = dispatch("open_data_dir", args, app);
    return reply ? *reply : Reply{};
  };
  const auto error_of = [](const Reply& reply) { return reply.ok ? "(opened)" : json::parse(reply.json).get<std::string>(); };
  std::vector<std::string> expected;

  grants.watching(watched.string());
  const json sent[] = {{{"path", "https://example.com/"}}, {{"path", "-x"}},  {{"path", "file:///etc/passwd"}},
                       {{"path", "smb://host/share"}},    {{"path", "https:"}}, json::object(), nullptr};
  for (const json& args : sent) {
    SCOPED_TRACE(args.dump());
    ASSERT_TRUE(open(args).ok);
    EXPECT_EQ(next_opened(), uri + "/my%20journal%20%C3%A9%25");
    expected.push_back(uri + "/my%20journal%20%C3%A9%25");
  }
  EXPECT_TRUE(fs::is_empty(cwd)) << "a folder was made from what the page sent";

  // Watching stopped: the default folder, not made yet, then made; then the remembered one.
  grants.watching("");
  EXPECT_EQ(error_of(open(json::object())), JOURNAL_FOLDER_NOT_MADE);
  EXPECT_FALSE(fs::exists(fallback));
  fs::create_directories(fallback);
  ASSERT_TRUE(open(json::object()).ok);
  EXPECT_EQ(next_opened(), uri + "/home/Documents/Tarnvale");
  expected.push_back(uri + "/home/Documents/Tarnvale");
  ASSERT_TRUE(save_settings(app, remembered.string()).ok());
  ASSERT_TRUE(open(json::object()).ok);
  EXPECT_EQ(next_opened(), uri + "/remembered");
  expected.push_back(uri + "/remembered");

  // A journal folder that is a file, or that is no absolute path, is not opened.
  write_bytes(tmp_.path() / "file.md", "kept");
  grants.watching((tmp_.path() / "file.md").string());
  EXPECT_EQ(error_of(open(json::object())), io_error_text(ENOTDIR));
  grants.watching("journal");
  EXPECT_EQ(error_of(open(json::object())), INVALID_FOLDER);
  EXPECT_EQ(read_bytes(tmp_.path() / "file.md"), "kept");

  // Anything a refused call had started would have been recorded before this last one.
  grants.watching(remembered.string());
  ASSERT_TRUE(open(json::object()).ok);
  EXPECT_EQ(next_opened(), uri + "/remembered");
  expected.push_back(uri + "/remembered");
  EXPECT_EQ(opened(), expected);
}

// State and parent of a process, from /proc; nullopt once it is gone.
std::optional<std::pair<char, pid_t>> process_status(pid_t pid) {
  std::string stat = read_bytes("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself contain spaces or a closing parenthesis,
  // so the fields are read from after the last one.
  auto paren = stat.rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  char state = 0;
  int parent = 0;
  if (std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &parent) != 2) return std::nullopt;
  return std::make_pair(state, static_cast<pid_t>(parent));
}

std::vector<pid_t> our_zombies() {
  std::vector<pid_t> zombies;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    // Entries that are not numbers become 0 and are skipped. A process may also vanish between the
    // listing and the read, which gives no status.
    pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    auto status = pid > 0 ? process_status(pid) : std::nullopt;
    if (status && status->first == 'Z' && status->second == getpid()) zombies.push_back(pid);
  }
  return zombies;
}

TEST_F(OpenerTest, ReturnsBeforeTheOpenerFinishesAndLeavesNoZombie) {
  // Replaces the fixture's delay of 0 for this test, so the script sleeps long enough for the
  // check below to run first.
  ScopedEnv slow("OPENER_DELAY", "2");
  ASSERT_TRUE(open_url("https://example.com/slow").ok());
  // The call came back while the stand-in is still asleep: it was not waited for.
  EXPECT_FALSE(fs::exists(log()));
  EXPECT_EQ(next_opened(), "https://example.com/slow");

  // The script writes its process id before its argument, so once the argument has been seen the
  // id is there to read.
  pid_t opener = static_cast<pid_t>(std::stol(read_bytes(fs::path(log().string() + ".pid"))));
  // Once it has exited it must not linger as a zombie child of this process.
  auto settled = [&] {
    auto status = process_status(opener);
    // Settled means gone or no longer our child. A zombie still names this process as its parent,
    // so it does not pass.
    return !status || status->second != getpid();
  };
  EXPECT_TRUE(eventually(settled));
  EXPECT_EQ(our_zombies(), std::vector<pid_t>{});
}

TEST_F(OpenerTest, AnOpenerMissingFromPathIsReportedWithTheSystemText) {
  ScopedEnv empty_path("PATH", (tmp_.path() / "nothing-here").string());
  auto url = open_url("https://example.com");
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error(), io_error_text(ENOENT));

  auto dir = open_folder(tmp_.path().string());
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), io_error_text(ENOENT));
}

}  // namespace
}  // namespace tarnvale
