// Links planted in the journal folder: what stays inside is followed, nothing outside is ever read,
// written, created or trashed, with the kernel's confined lookups and with the walk that replaces them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "beneath.h"
#include "journal_folder.h"
#include "temp_dir.h"
#include "trash_home.h"

namespace fs = std::filesystem;
using namespace tarnvale;
using tarnvale::testing::read_file;
using tarnvale::testing::TempDir;
using tarnvale::testing::TRASH;
using tarnvale::testing::write_file;

namespace {

// A journal folder beside a folder it must never reach.
struct Folders {
  // Declared first because the two paths below are built from it, and members are initialised in
  // the order they are declared.
  TempDir dir;
  fs::path root = dir / "journal";
  fs::path outside = dir / "outside";
  Folders() {
    write_file(outside / "id_ed25519", "PRIVATE KEY");
    fs::create_directories(outside / "Notes");
    fs::create_directories(root / "journals");
    fs::create_directories(root / "notebooks");
  }
  std::string root_text() const { return root.string(); }
  // The target is stored as given, so a relative one is resolved from the folder that holds the
  // link. From journals/ it takes ../../outside to leave the journal folder, from the root just
  // ../outside.
  void link(const std::string& target, const std::string& at) const { fs::create_symlink(target, root / at); }
  // Everything outside as it is: names and texts.
  std::string outside_state() const {
    // Sorted because directory iteration has no fixed order. At the start the result is
    // "Notes;id_ed25519=PRIVATE KEY;", so an added, removed, renamed or rewritten file changes the
    // string.
    std::vector<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(outside)) {
      seen.push_back(e.path().lexically_relative(outside).string() + (e.is_regular_file() ? "=" + read_file(e.path()) : ""));
    }
    std::sort(seen.begin(), seen.end());
    std::string all;
    for (const auto& s : seen) all += s + ";";
    return all;
  }
};

// Each test runs with the kernel's confined lookups and with the component walk.
class FolderLinks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { tarnvale::testing::force_component_walk(GetParam()); }
  // Put back to the kernel's lookups so that the plain tests further down do not inherit the
  // forced walk.
  void TearDown() override { tarnvale::testing::force_component_walk(false); }
  bool walking() const { return GetParam(); }
  // How a link that leads outside is reported; the walk cannot tell inside from outside.
  std::string outside_reason() const { return walking() ? LINK_NOT_FOLLOWED : LINK_OUTSIDE; }
};

// Runs every TEST_P below twice; the lambda ends the test names in Openat2 for false and
// ComponentWalk for true, so a failure shows which lookup it came from.
INSTANTIATE_TEST_SUITE_P(Lookups, FolderLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) { return param_info.param ? "ComponentWalk" : "Openat2"; });

}  // namespace

TEST_P(FolderLinks, ReadsFollowOnlyLinksThatStayInside) {
  Folders f;
  write_file(f.root / "notebooks/idea.md", "an idea");
  // A pipe with no writer would block a plain read-only open, so the readers must come back with a
  // reason rather than hang.
  mkfifo((f.root / "journals/2024-01-09.md").c_str(), 0600);
  f.link("../../outside/id_ed25519", "journals/2024-01-01.md");          // relative, climbing out
  f.link((f.outside / "id_ed25519").string(), "journals/2024-01-02.md");  // absolute
  f.link("/proc/self/environ", "notebooks/env.md");
  f.link("../outside/id_ed25519", "tarnvale.json");
  f.link("../notebooks/idea.md", "journals/2024-01-03.md");  // between the two folders
  f.link("../journals/../notebooks/idea.md", "notebooks/again.md");

  const std::string out = outside_reason();
  const std::string inside = walking() ? std::string(LINK_NOT_FOLLOWED) : "";
  FileMap files = {{"notebooks/idea.md", "an idea"}};
  FileMap unreadable = {{"journals/2024-01-01.md", out},      {"journals/2024-01-02.md", out}, {"notebooks/env.md", out},
                        {"tarnvale.json", out},               {"journals/2024-01-09.md", "a named pipe, not a file"}};
  // These two links change sides with the lookup: the kernel's gives 3 readable files and 5
  // unreadable names, the walk 1 and 7. The second link climbs out of notebooks/ and journals/ on
  // its way but never above the root.
  for (const char* key : {"journals/2024-01-03.md", "notebooks/again.md"}) {
    if (walking()) {
      unreadable[key] = inside;
    } else {
      files[key] = "an idea";
    }
  }

  auto tree = read_tree(f.root_text());
  ASSERT_TRUE(tree.ok()) << tree.error();
  EXPECT_EQ(tree.value().files, files);
  EXPECT_EQ(tree.value().unreadable, unreadable);

  std::vector<std::string> keys;
  for (const auto& [key, _] : unreadable) keys.push_back(key);
  auto some = read_files(f.root_text(), keys);
  ASSERT_TRUE(some.ok()) << some.error();
  EXPECT_TRUE(some.value().files.empty());
  EXPECT_EQ(some.value().unreadable, unreadable);
  // With 0 days asked for, too few days cannot be the cause.
  EXPECT_FALSE(read_preview(f.root_text(), "-01-01", 0).has_value()) << "an unreadable sidecar sends the preview to the whole read";
}

TEST_P(FolderLinks, AFolderThatLeadsOutsideIsNeitherReadNorWrittenNorEmptied) {
  for (const std::string sub : {"journals", "notebooks"}) {
    SCOPED_TRACE(sub);
    Folders f;
    // fs::remove takes only an empty folder, which holds here because nothing has been written
    // under the root yet.
    fs::remove(f.root / sub);
    f.link("../outside/Notes", sub);
    write_file(f.outside / "Notes/2024-01-01.md", "written elsewhere");
    const std::string before = f.outside_state();
    const std::string key = sub + "/2024-01-01.md";
    const std::string refusal = "The folder " + sub + " is " + outside_reason() + ".";

    auto tree = read_tree(f.root_text());
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error(), refusal);
    // The key in the linked folder fails first, so the sidecar in the same call must not appear
    // either.
    auto blind = write_files(f.root_text(), {{key, "typed"}, {"tarnvale.json", "{}"}});
    ASSERT_FALSE(blind.ok());
    EXPECT_EQ(blind.error(), refusal);
    // Nothing named 2024-01-02.md exists in outside/Notes, so the expectation of no file would
    // hold there; only the link itself can be the reason to refuse.
    auto checked = write_files_checked(f.root_text(), {{sub + "/2024-01-02.md", "new"}}, {{sub + "/2024-01-02.md", std::nullopt}});
    ASSERT_FALSE(checked.ok());
    auto removed = remove_files(f.root_text(), {key});
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), refusal);

    EXPECT_EQ(f.outside_state(), before);
    EXPECT_FALSE(fs::exists(f.root / "tarnvale.json")) << "the sidecar comes after the files it refers to";
    EXPECT_TRUE(fs::is_symlink(f.root / sub));
  }
}

TEST_P(FolderLinks, AFolderLinkThatStaysInsideIsFollowedWhereTheKernelConfinesLookups) {
  Folders f;
  fs::remove(f.root / "notebooks");
  fs::create_directories(f.root / "shared/notebooks");
  write_file(f.root / "shared/notebooks/idea.md", "kept elsewhere inside");
  f.link("shared/notebooks", "notebooks");
  auto tree = read_tree(f.root_text());
  // The walk refuses a linked folder wherever it leads, and that fails the whole read rather than
  // leaving out the notebooks.
  if (walking()) {
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error(), std::string("The folder notebooks is ") + LINK_NOT_FOLLOWED + ".");
    return;
  }
  ASSERT_TRUE(tree.ok()) << tree.error();
  EXPECT_EQ(tree.value().files, (FileMap{{"notebooks/idea.md", "kept elsewhere inside"}}));
  // The compare and the write both go through the folder link: the expected text matches the file
  // in shared/notebooks, so no path is listed as changed and that file gets the edit.
  auto written = write_files_checked(f.root_text(), {{"notebooks/idea.md", "edited"}}, {{"notebooks/idea.md", "kept elsewhere inside"}});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_TRUE(written.value().paths.empty());
  EXPECT_EQ(read_file(f.root / "shared/notebooks/idea.md"), "edited");
}

TEST_P(FolderLinks, WritesReplaceTheFolderOwnEntryAndNeverGoThroughALink) {
  Folders f;
  const std::string key = "notebooks/idea.md";
  f.link("../../outside/id_ed25519", key);
  const std::string before = f.outside_state();

  // The page saw nothing it could read there, so it expects nothing, or it expects the target's text.
  for (const std::optional<std::string>& expected : {std::optional<std::string>(), std::optional<std::string>("PRIVATE KEY")}) {
    // Neither expectation may hold: there is an entry, so not nothing, and the target's text does
    // not count as the entry's own. The refusal comes as a listed path in a successful result, not
    // as an error.
    auto r = write_files_checked(f.root_text(), {{key, "2024-01-01 — hi\n"}}, {{key, expected}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().paths, std::vector<std::string>{key});
    EXPECT_TRUE(fs::is_symlink(f.root / key));
  }
  // A blind write (an import, a whole new folder) writes where the folder's entry is: the link goes, its target stays.
  auto blind = write_files(f.root_text(), {{key, "imported\n"}});
  ASSERT_TRUE(blind.ok()) << blind.error();
  EXPECT_FALSE(fs::is_symlink(f.root / key));
  EXPECT_EQ(read_file(f.root / key), "imported\n");
  EXPECT_EQ(f.outside_state(), before);
}

TEST_P(FolderLinks, ALinkSwappedInAfterTheReadIsNotWrittenOver) {
  Folders f;
  const std::string key = "journals/2024-01-01.md";
  write_file(f.root / key, "seen");
  auto tree = read_tree(f.root_text());
  ASSERT_TRUE(tree.ok());
  ASSERT_EQ(tree.value().files.at(key), "seen");
  // Someone swaps in a link to a file outside that even holds the text the page saw.
  write_file(f.outside / "victim", "seen");
  fs::remove(f.root / key);
  f.link("../../outside/victim", key);

  // The expected text equals what the link leads to, so a comparison that followed the link would
  // pass and the write would go ahead.
  auto r = replace_if_unchanged(f.root_text(), key, "typed", std::string("seen"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r.value());
  EXPECT_EQ(read_file(f.outside / "victim"), "seen");
  EXPECT_TRUE(fs::is_symlink(f.root / key));
}

TEST_P(FolderLinks, RemovingALinkTrashesTheLinkItselfAndOnlyWhenItsTextWasSeen) {
  Folders f;
  const std::string key = "journals/2024-01-01.md";
  f.link("../../outside/id_ed25519", key);
  const std::string before = f.outside_state();

  // PRIVATE KEY is the target's real text, yet it does not count as seen through a link, so the
  // key is listed and the link stays.
  auto checked = remove_files_checked(f.root_text(), {key}, {{key, "PRIVATE KEY"}});
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_EQ(checked.value().paths, std::vector<std::string>{key});
  EXPECT_TRUE(fs::is_symlink(f.root / key));

  auto blind = remove_files(f.root_text(), {key});
  ASSERT_TRUE(blind.ok()) << blind.error();
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.root / key)));
  EXPECT_TRUE(fs::is_symlink(TRASH / "files/2024-01-01.md"));
  EXPECT_EQ(f.outside_state(), before);
  fs::remove_all(TRASH);
}

TEST(JournalFolder, AFolderTheAppMakesIsPrivateAndAnExistingOneKeepsItsMode) {
  TempDir dir;
  // With 022 a new folder would normally be 0777 & ~022 = 0755, so 0700 on the journal folder
  // shows a mode chosen for it alone.
  const mode_t saved = ::umask(022);
  auto made = write_files((dir / "Documents/Tarnvale").string(), {{"journals/2024-01-01.md", "a"}});
  ASSERT_TRUE(made.ok()) << made.error();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "Documents/Tarnvale").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir / "Documents").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the folders above it are the person's own";

  // create_directories is subject to the umask and gives 0755; the chmod after it adds the group
  // write bit that the write must leave alone.
  fs::create_directories(dir / "shared");
  ::chmod((dir / "shared").c_str(), 0775);
  ASSERT_TRUE(write_files((dir / "shared").string(), {{"journals/2024-01-01.md", "a"}}).ok());
  ASSERT_EQ(::stat((dir / "shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0775u);
  ::umask(saved);
}

TEST(JournalFolder, TheRootItselfMayBeALinkThePersonChose) {
  TempDir dir;
  write_file(dir / "real/journals/2024-01-01.md", "day");
  // Links are confined below the root, not on the way to it, so an absolute link in this place is
  // followed for reads and writes.
  fs::create_symlink(dir / "real", dir / "chosen");
  auto tree = read_tree((dir / "chosen").string());
  ASSERT_TRUE(tree.ok()) << tree.error();
  EXPECT_EQ(tree.value().files, (FileMap{{"journals/2024-01-01.md", "day"}}));
  ASSERT_TRUE(write_files((dir / "chosen").string(), {{"journals/2024-01-02.md", "next"}}).ok());
  EXPECT_EQ(read_file(dir / "real/journals/2024-01-02.md"), "next");
}

TEST_P(FolderLinks, ProcMagicLinksAreNeverFollowed) {
  // /proc/self/cwd and /proc/self/root look like links but jump anywhere, whatever RESOLVE_BENEATH says.
  const int proc = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(proc, 0);
  // cwd and fd/0 end in such a link, root/etc/passwd passes through one on the way; both kinds
  // have to fail.
  for (const char* through : {"cwd", "root/etc/passwd", "fd/0"}) {
    SCOPED_TRACE(through);
    // open_beneath returns a descriptor or a negated errno, and ELOOP is the answer expected with
    // either lookup.
    const int fd = open_beneath(proc, through, O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd, -ELOOP);
  }
  ::close(proc);
}
