#include "journal_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace tarnvale;
using tarnvale::testing::read_file;
using tarnvale::testing::TempDir;
using tarnvale::testing::write_file;

namespace {

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ResolveUnder, AcceptsOnlyJournalPaths) {
  const fs::path root = "/data/j";
  struct Case {
    std::string key;
    std::string expected;  // empty: rejected
  };
  const Case cases[] = {
      {"tarnvale.json", "/data/j/tarnvale.json"},
      {"journals/2024-05-01.md", "/data/j/journals/2024-05-01.md"},
      {"notebooks/idea.md", "/data/j/notebooks/idea.md"},
      {"journals\\x.md", "/data/j/journals/x.md"},
      {"journals/..x.md", "/data/j/journals/..x.md"},
      {"journals/notes.txt", "/data/j/journals/notes.txt"},
      {"journals/../x.md", ""},
      {"journals/..", ""},
      {"journals/.", ""},
      {"../x.md", ""},
      {"/tmp/x.md", ""},
      {"/data/j/journals/x.md", ""},
      {"journals/a/b.md", ""},
      {"journals\\a\\b.md", ""},
      {"Journals/x.md", ""},
      {"JOURNALS/x.md", ""},
      {"journals/", ""},
      {"journals", ""},
      {"notebooks", ""},
      {"", ""},
      {"Tarnvale.json", ""},
      {"./tarnvale.json", ""},
      {"tarnvale.json/", ""},
      {"other/x.md", ""},
      {"journals//x.md", ""},
      {std::string("journals/x\0.md", 14), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key: " + c.key);
    auto r = resolve_under(root, c.key);
    if (c.expected.empty()) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), "Invalid journal path.");
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r.value(), fs::path(c.expected));
    }
  }
}

TEST(ReadTree, FolderShapes) {
  TempDir dir;
  auto missing = read_tree((dir / "nowhere").string());
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing.value().missing);
  EXPECT_TRUE(missing.value().files.empty());

  auto empty = read_tree(dir.path().string());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.value().missing);
  EXPECT_TRUE(empty.value().files.empty());

  write_file(dir / "plain", "x");
  auto file_root = read_tree((dir / "plain").string());
  ASSERT_TRUE(file_root.ok());
  EXPECT_FALSE(file_root.value().missing);
  EXPECT_TRUE(file_root.value().files.empty());
}

TEST(ReadTree, TakesOnlyMarkdownFilesDirectlyInsideTheTwoFolders) {
  TempDir dir;
  write_file(dir / "journals/2024-05-01.md", "day\r\none");
  write_file(dir / "journals/notes.txt", "no");
  write_file(dir / "journals/sub/2024-05-02.md", "deep");
  write_file(dir / "journals/2024-05-03.md.tmp", "leftover");
  write_file(dir / "notebooks/Idea.MD", "upper");
  write_file(dir / "notebooks/.md", "just the suffix");
  write_file(dir / "notebooks/bad.md", std::string("\xff\xfe", 2));
  write_file(dir / "other/x.md", "elsewhere");
  fs::create_directories(dir / "notebooks/folder.md");
  fs::create_symlink(dir / "journals/2024-05-01.md", dir / "notebooks/link.md");
  fs::create_symlink(dir / "nothing.md", dir / "notebooks/dangling.md");

  auto tree = read_tree(dir.path().string());
  ASSERT_TRUE(tree.ok()) << tree.error();
  const FileMap expected = {
      {"journals/2024-05-01.md", "day\r\none"},
      {"notebooks/.md", "just the suffix"},
      {"notebooks/link.md", "day\r\none"},
  };
  EXPECT_EQ(tree.value().files, expected);
}

TEST(ReadTree, SidecarIsReadWhenItIsValidText) {
  TempDir dir;
  write_file(dir / "tarnvale.json", "{\"version\":2}");
  auto good = read_tree(dir.path().string());
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value().files.at("tarnvale.json"), "{\"version\":2}");

  write_file(dir / "tarnvale.json", std::string("{\"a\":\"\xc3\x28\"}"));
  auto bad = read_tree(dir.path().string());
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad.value().files.count("tarnvale.json"), 0u);
}

TEST(ReadTree, JournalsAsAFileContributesNothing) {
  TempDir dir;
  write_file(dir / "journals", "not a folder");
  write_file(dir / "notebooks/idea.md", "x");
  auto tree = read_tree(dir.path().string());
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(tree.value().files, (FileMap{{"notebooks/idea.md", "x"}}));
}

TEST(ReadTree, UnlistableSubfolderFailsWithTheSystemText) {
  TempDir dir;
  write_file(dir / "notebooks/idea.md", "x");
  // No descriptor left for opendir: a listing failure that holds even for root, unlike permissions.
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  const int lowest_free = dup(0);
  close(lowest_free);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  setrlimit(RLIMIT_NOFILE, &tight);
  auto tree = read_tree(dir.path().string());
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error(), "Too many open files (os error 24)");
}

TEST(WriteFiles, CreatesTheFolderAndWritesEveryFileWithoutLeftovers) {
  TempDir dir;
  const fs::path root = dir / "new/journal";
  auto r = write_files(root.string(), {{"journals/2024-05-01.md", "a\n"},
                                       {"notebooks/idea.md", "b"},
                                       {"tarnvale.json", "{}"},
                                       {"journals\\x.md", "slash"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_file(root / "journals/2024-05-01.md"), "a\n");
  EXPECT_EQ(read_file(root / "journals/x.md"), "slash");
  EXPECT_EQ(read_file(root / "notebooks/idea.md"), "b");
  EXPECT_EQ(read_file(root / "tarnvale.json"), "{}");
  EXPECT_EQ(names_in(root / "journals"), (std::vector<std::string>{"2024-05-01.md", "x.md"}));
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"journals", "notebooks", "tarnvale.json"}));
}

TEST(WriteFiles, SidecarIsWrittenLastAndKeptWhenADayFails) {
  TempDir dir;
  write_file(dir / "tarnvale.json", "old sidecar");
  // A folder where the day file should be makes its rename fail.
  fs::create_directories(dir / "journals/2024-05-02.md");
  auto r = write_files(dir.path().string(), {{"tarnvale.json", "new sidecar"},
                                             {"journals/2024-05-01.md", "first"},
                                             {"journals/2024-05-02.md", "second"},
                                             {"journals/2024-05-03.md", "third"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file(dir / "tarnvale.json"), "old sidecar");
  EXPECT_EQ(read_file(dir / "journals/2024-05-01.md"), "first");
  EXPECT_FALSE(fs::exists(dir / "journals/2024-05-03.md"));
}

TEST(WriteFiles, RejectsABadKeyAfterWritingTheEntriesBeforeIt) {
  TempDir dir;
  auto r = write_files(dir.path().string(),
                       {{"journals/a.md", "a"}, {"journals/../escape.md", "x"}, {"journals/b.md", "b"}, {"tarnvale.json", "s"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Invalid journal path.");
  EXPECT_TRUE(fs::exists(dir / "journals/a.md"));
  EXPECT_FALSE(fs::exists(dir / "escape.md"));
  EXPECT_FALSE(fs::exists(dir / "journals/b.md"));
  EXPECT_FALSE(fs::exists(dir / "tarnvale.json"));
}

TEST(WriteFiles, RootThatIsNotAPlainAbsolutePathIsRefused) {
  TempDir dir;
  const std::string with_nul = dir.path().string() + std::string("\0/elsewhere", 11);
  for (const std::string& root : {std::string(), std::string("relative/journal"), with_nul}) {
    SCOPED_TRACE(root);
    auto w = write_files(root, {{"journals/a.md", "a"}});
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), "Invalid journal path.");
    auto rm = remove_files(root, {"journals/a.md"});
    ASSERT_FALSE(rm.ok());
    EXPECT_EQ(rm.error(), "Invalid journal path.");
    auto tree = read_tree(root);
    ASSERT_TRUE(tree.ok());
    EXPECT_TRUE(tree.value().missing);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(AtomicWrite, ReusesALeftoverTemporaryFileAndKeepsBytes) {
  TempDir dir;
  write_file(dir / "journals/d.md.tmp", "stale leftover that is longer");
  const std::string text = "\xEF\xBB\xBFline\r\nnext";
  auto r = atomic_write(dir / "journals/d.md", text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_file(dir / "journals/d.md"), text);
  EXPECT_FALSE(fs::exists(dir / "journals/d.md.tmp"));
}

TEST(RemoveFiles, Cases) {
  TempDir dir;
  write_file(dir / "journals/a.md", "a");
  write_file(dir / "tarnvale.json", "s");
  fs::create_directories(dir / "notebooks/folder.md");

  auto ok = remove_files(dir.path().string(), {"journals/a.md", "journals/never.md", "tarnvale.json"});
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_FALSE(fs::exists(dir / "journals/a.md"));
  EXPECT_FALSE(fs::exists(dir / "tarnvale.json"));
  EXPECT_TRUE(fs::is_directory(dir / "journals"));

  auto bad = remove_files(dir.path().string(), {"notebooks"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Invalid journal path.");

  auto folder = remove_files(dir.path().string(), {"notebooks/folder.md"});
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(dir / "notebooks/folder.md"));
}

TEST(ReadUtf8File, AcceptsEveryValidTextAndRefusesTheRest) {
  TempDir dir;
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {std::string("nul \0 inside", 12), true},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x93 \xEF\xBB\xBF", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC3", false},
      {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\xFF", false},
      {"\xE2\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    write_file(dir / "f.md", c.bytes);
    auto r = read_utf8_file(dir / "f.md");
    EXPECT_EQ(r.ok(), c.valid);
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.bytes);
    } else {
      EXPECT_EQ(r.error(), "Invalid or incomplete multibyte or wide character (os error 84)");
    }
  }
}
