/*
 * Drives the journal folder's functions against real files in temporary folders, from the rule
 * that turns a key into a path, through reads and previews, to writes, compare-and-replace and
 * removal. Results are judged by what is on disk afterwards, often by full folder listings, so
 * that a stray temporary file shows up. Two kinds of refusal are kept apart: an error stops the
 * call, while a file that changed since the page saw it is reported inside a successful result.
 * Removed files land in the shared TRASH, which the tests that look into it empty when they
 * finish.
 */
#include "journal_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>

#include "beneath.h"
#include "descriptor_limit.h"
#include "io_error.h"
#include "temp_dir.h"
#include "trash_home.h"

namespace fs = std::filesystem;
using namespace tarnvale;
using tarnvale::testing::read_file;
using tarnvale::testing::TempDir;
using tarnvale::testing::TRASH;
using tarnvale::testing::write_file;

namespace {

// Lists every entry, hidden ones and leftovers included, and sorts because directory order is not
// fixed; the tests compare whole listings with it.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a link gives its own mode and not its target's. The mask drops the file type
// bits; 0 means nothing could be read about the path.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The chmod comes after the write because a mode given at creation would lose the bits in the
// umask.
void write_with_mode(const fs::path& p, const std::string& text, mode_t mode) {
  write_file(p, text);
  ::chmod(p.c_str(), mode);
}

// Plays another program that saves by writing a temporary file and renaming it over the target.
void rename_over(const fs::path& target, const std::string& text) {
  // In the target's own folder, so the rename stays on one file system and puts a different file
  // under the name in one step. The temporary name is gone afterwards and does not disturb the
  // listings.
  const fs::path other = target.parent_path() / ".other-writer";
  write_file(other, text);
  fs::rename(other, target);
}

std::string eilseq() { return io_error_text(EILSEQ); }

}  // namespace

TEST(ResolveUnder, AcceptsOnlyJournalPaths) {
  const fs::path root = "/data/j";
  struct Case {
    std::string key;
    std::string expected;  // empty: rejected
  };
  // A key is accepted as the sidecar or a sync copy of it at the root, or as one name directly
  // inside journals or notebooks. A backslash counts as a slash, so journals\a\b.md is refused for
  // its depth just like journals/a/b.md. The name ..x.md passes because it merely begins with
  // dots. The two keys with a NUL give their lengths, 14 and 52, since the literals would
  // otherwise end early.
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
      // A sync service's copies of the sidecar, at the root only.
      {"tarnvale.sync-conflict-20240501-120000-ABCDEFG.json", "/data/j/tarnvale.sync-conflict-20240501-120000-ABCDEFG.json"},
      {"tarnvale (conflicted copy 2024-05-01 120000).json", "/data/j/tarnvale (conflicted copy 2024-05-01 120000).json"},
      {"tarnvale_conflict-20240501-120000.json", "/data/j/tarnvale_conflict-20240501-120000.json"},
      {"tarnvale-notes.json", ""},
      {"other.sync-conflict-20240501-120000-ABCDEFG.json", ""},
      {"tarnvale.sync-conflict-20240501-120000-ABCDEFG.md", ""},
      {"notes/tarnvale.sync-conflict-20240501-120000-ABCDEFG.json", ""},
      {std::string("journals/x\0.md", 14), ""},
      {std::string("tarnvale\0.sync-conflict-20240501-120000-ABCDEFG.json", 52), ""},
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
  // A folder that is not there is a successful, empty result with the missing flag set; an empty
  // folder and a root that is a file give no flag.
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
  // resolve_under accepts this name, but the whole read takes just the names that end in .md.
  write_file(dir / "journals/notes.txt", "no");
  write_file(dir / "journals/sub/2024-05-02.md", "deep");
  write_file(dir / "journals/2024-05-03.md.tmp", "leftover");
  // The suffix is compared with its case, so this file is neither read nor reported.
  write_file(dir / "notebooks/Idea.MD", "upper");
  write_file(dir / "notebooks/.md", "just the suffix");
  write_file(dir / "notebooks/bad.md", std::string("\xff\xfe", 2));
  write_file(dir / "other/x.md", "elsewhere");
  fs::create_directories(dir / "notebooks/folder.md");
  // Links that stay inside the folder are followed; an absolute one counts as leading outside.
  fs::create_symlink("../journals/2024-05-01.md", dir / "notebooks/link.md");
  fs::create_symlink(dir / "journals/2024-05-01.md", dir / "notebooks/absolute.md");
  // The link itself exists, so it is reported with the reason its target cannot be opened and is
  // not passed over as absent.
  fs::create_symlink("../nothing.md", dir / "notebooks/dangling.md");

  auto tree = read_tree(dir.path().string());
  ASSERT_TRUE(tree.ok()) << tree.error();
  const FileMap expected = {
      {"journals/2024-05-01.md", "day\r\none"},
      {"notebooks/.md", "just the suffix"},
      {"notebooks/link.md", "day\r\none"},
  };
  EXPECT_EQ(tree.value().files, expected);
  // Journal names that exist but give no text are reported, so the page leaves them alone. Root,
  // which runs these tests, reads past permission bits: those reasons cannot be produced here.
  const FileMap unreadable = {
      {"notebooks/bad.md", eilseq()},
      {"notebooks/folder.md", io_error_text(EISDIR)},
      {"notebooks/dangling.md", io_error_text(ENOENT)},
      {"notebooks/absolute.md", LINK_OUTSIDE},
  };
  EXPECT_EQ(tree.value().unreadable, unreadable);
}

TEST(ReadTree, SyncServicesOwnFilesAreNeitherReadNorReportedAndTheirSidecarCopiesAre) {
  TempDir dir;
  write_file(dir / "journals/2024-05-01.md", "day");
  write_file(dir / "journals/2024-05-01.sync-conflict-20240502-101500-ABCDEFG.md", "other day");
  write_file(dir / "tarnvale.sync-conflict-20240502-101500-ABCDEFG.json", "{}");
  write_file(dir / "tarnvale (conflicted copy 2024-05-02 101500).json", std::string("\xff", 1));
  // Temporary and marker names, some ending in .md, one of them unreadable.
  write_file(dir / "journals/.syncthing.2024-05-03.md", "half");
  write_file(dir / "journals/~syncthing~2024-05-03.md.tmp", "half");
  write_file(dir / "journals/.2024-05-03.md.~1a2b", "half");
  write_file(dir / "notebooks/.stversions.md", "x");
  write_file(dir / "notebooks/idea.md.!sync", "x");
  // Its bytes would be reported as unreadable if the name were not skipped first.
  write_file(dir / "notebooks/.unison.idea.md", std::string("\xff", 1));
  fs::create_directories(dir / ".stfolder");
  write_file(dir / "tarnvale-notes.json", "{}");

  auto tree = read_tree(dir.path().string());
  ASSERT_TRUE(tree.ok()) << tree.error();
  const FileMap files = {
      {"journals/2024-05-01.md", "day"},
      {"journals/2024-05-01.sync-conflict-20240502-101500-ABCDEFG.md", "other day"},
      {"tarnvale.sync-conflict-20240502-101500-ABCDEFG.json", "{}"},
  };
  EXPECT_EQ(tree.value().files, files);
  EXPECT_EQ(tree.value().unreadable, (FileMap{{"tarnvale (conflicted copy 2024-05-02 101500).json", eilseq()}}));

  for (const char* name : {".syncthing.2024-05-03.md", ".stfolder", ".stfolder.removed-20240501", "._sync_1a2b.db", ".d.md.~1a2b"}) {
    EXPECT_TRUE(sync_service_name(name)) << name;
  }
  // Near misses that are ordinary names: .stfolder.removed-20240501 counts as a service's name
  // above, but .stfolderish.md merely begins the same way, and a.~b.md holds .~ without starting
  // with a dot.
  for (const char* name : {"2024-05-03.md", ".md", ".stfolderish.md", "a.~b.md", "..md"}) {
    EXPECT_FALSE(sync_service_name(name)) << name;
  }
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
  EXPECT_EQ(bad.value().unreadable, (FileMap{{"tarnvale.json", eilseq()}}));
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
  // The lambda's scope ends the shortage as soon as read_tree returns, so that later checks and
  // the clean-up of the folder have descriptors again. The error must reach the caller: an empty
  // tree would look like a journal with nothing in it.
  auto tree = [&] {
    tarnvale::testing::NoFreeDescriptors none;
    return read_tree(dir.path().string());
  }();
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error(), "Too many open files (os error 24)");
}

// A folder of four days, two of them on 03-14, with a sidecar and a notebook.
void write_preview_folder(const TempDir& dir) {
  // Enough for a preview as it stands; the tests below take away or damage one thing at a time.
  // notes.txt must not count as a day.
  write_file(dir / "tarnvale.json", "{}");
  write_file(dir / "notebooks/idea.md", "2024-03-14 — x\n\n");
  write_file(dir / "journals/2023-03-14.md", "a year ago");
  write_file(dir / "journals/2024-03-14.md", "today");
  write_file(dir / "journals/2024-03-13.md", "yesterday");
  write_file(dir / "journals/2019-11-02.md", "long ago");
  write_file(dir / "journals/notes.txt", "not a day");
}

TEST(ReadPreview, ReadsWhatTheFirstFrameShowsAndNamesEveryDay) {
  TempDir dir;
  write_preview_folder(dir);
  // The suffix picks the days whose text is read, and 4 is the least number of days for which a
  // preview is given. The folder has exactly 4, so this is the boundary.
  auto preview = read_preview(dir.path().string(), "-03-14", 4);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->tree.files, (FileMap{{"tarnvale.json", "{}"},
                                          {"notebooks/idea.md", "2024-03-14 — x\n\n"},
                                          {"journals/2023-03-14.md", "a year ago"},
                                          {"journals/2024-03-14.md", "today"}}));
  // A copy to sort, so the check does not depend on listing order. It names all four days, while
  // the tree above holds the text of just the two that end in -03-14.
  auto days = preview->days;
  std::sort(days.begin(), days.end());
  EXPECT_EQ(days, (std::vector<std::string>{"journals/2019-11-02.md", "journals/2023-03-14.md", "journals/2024-03-13.md",
                                            "journals/2024-03-14.md"}));
}

TEST(ReadPreview, NoneWhereTheWholeTreeMustBeRead) {
  // Each change spoils the good folder in one way and must give no preview instead of a partial
  // one, which the first frame would show as if it were whole. The first leaves 3 days where 4 are
  // asked for. A folder under a file's name stands in for an unreadable file, because root reads
  // past permission bits.
  const std::vector<std::pair<std::string, std::function<void(const TempDir&)>>> cases = {
      {"fewer days than asked for", [](const TempDir& dir) { fs::remove(dir / "journals/2019-11-02.md"); }},
      {"an unreadable day it must show", [](const TempDir& dir) { fs::remove(dir / "journals/2023-03-14.md"); fs::create_directory(dir / "journals/2023-03-14.md"); }},
      {"an unreadable notebook", [](const TempDir& dir) { fs::create_directory(dir / "notebooks/plan.md"); }},
      {"an unreadable sidecar", [](const TempDir& dir) { write_file(dir / "tarnvale.json", std::string("\xff\xfe", 2)); }},
      {"no journals folder", [](const TempDir& dir) { fs::remove_all(dir / "journals"); }},
  };
  for (const auto& [name, change] : cases) {
    TempDir dir;
    write_preview_folder(dir);
    change(dir);
    EXPECT_FALSE(read_preview(dir.path().string(), "-03-14", 4).has_value()) << name;
  }
  TempDir dir;
  write_preview_folder(dir);
  // Asking for 0 days keeps the day count from being the reason in these two checks.
  EXPECT_FALSE(read_preview((dir / "tarnvale.json").string(), "-03-14", 0).has_value()) << "a root that is a file";
  EXPECT_FALSE(read_preview(dir.path().string(), "03-14", 0).has_value()) << "no month and day";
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
  // The sidecar is given first to show that the order of writing is not the order given.
  // 2024-05-01 is written, 2024-05-02 fails, and then neither 2024-05-03 nor the sidecar is
  // touched; what was written before the failure stays.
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
  // Keys are checked as their turn comes, not up front: a.md is written and stays, and the bad key
  // stops b.md and the sidecar. Followed as it stands, journals/../escape.md would land in the
  // root as escape.md.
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
  // The length 11 keeps the NUL and what follows it. Cut at the NUL the path would be the
  // temporary folder itself, and the check at the end that it is empty would catch a write there.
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

TEST(AtomicWrite, NeverFollowsNorRemovesWhatIsAtTheTemporaryName) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& tmp, const fs::path& victim)> plant;
  };
  // d.md.tmp is the name a simple writer would pick. Opened for writing, the first link would
  // overwrite the victim and the dangling one would create victim.new; the listing of elsewhere
  // catches the second.
  const Case cases[] = {
      {"a leftover file", [](const fs::path& tmp, const fs::path&) { write_file(tmp, "stale leftover that is longer"); }},
      {"a link to another file", [](const fs::path& tmp, const fs::path& victim) { fs::create_symlink(victim, tmp); }},
      {"a dangling link", [](const fs::path& tmp, const fs::path& victim) { fs::create_symlink(victim.string() + ".new", tmp); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path target = dir / "journals/d.md";
    const fs::path tmp = dir / "journals/d.md.tmp";
    const fs::path victim = dir / "elsewhere/victim";
    write_file(victim, "victim");
    write_file(target, "old");
    c.plant(tmp, victim);
    // A link is remembered by its target, since reading through it would show the victim's text,
    // or nothing for the dangling one.
    const std::string before = fs::is_symlink(tmp) ? fs::read_symlink(tmp).string() : read_file(tmp);

    const std::string text = "\xEF\xBB\xBFline\r\nnext";
    auto r = atomic_write(target, text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_file(target), text);
    EXPECT_EQ(read_file(victim), "victim");
    EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string>{"victim"});
    EXPECT_EQ(fs::is_symlink(tmp) ? fs::read_symlink(tmp).string() : read_file(tmp), before);
    EXPECT_EQ(names_in(dir / "journals"), (std::vector<std::string>{"d.md", "d.md.tmp"}));
  }
}

TEST(AtomicWrite, KeepsTheModeOfARewrittenFileAndGivesANewOneTheUmask) {
  struct Case {
    mode_t existing;  // 0: no file yet
    mode_t mask;
    mode_t expected;
  };
  // An existing mode wins over the umask: 0640 stays 0640 under 077. A new file gets 0666 with the
  // umask's bits removed, so 027 gives 0640.
  const Case cases[] = {
      {0600, 022, 0600},
      {0640, 077, 0640},
      {0755, 022, 0755},
      {0, 022, 0644},
      {0, 027, 0640},
      {0, 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << "existing " << c.existing << " umask " << c.mask);
    TempDir dir;
    const fs::path target = dir / "notebooks/n.md";
    // Without an existing file the notebooks folder is not there either, so atomic_write also has
    // to make the parent.
    if (c.existing != 0) write_with_mode(target, "old", c.existing);
    // The umask belongs to the whole process, so it is set just around the call and put back
    // before an assertion can leave the test.
    const mode_t saved = ::umask(c.mask);
    auto r = atomic_write(target, "new");
    ::umask(saved);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), c.expected);
  }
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
  // A NUL inside is valid text, and the length 12 keeps the literal from ending at it. The refused
  // ones must fail as a whole; nothing is replaced or dropped to make them readable.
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

TEST(ReadFiles, GivesEachPathsTextOrWhyItCannotBeReadOrThatNothingIsThere) {
  TempDir dir;
  write_file(dir / "journals/a.md", "a");
  write_file(dir / "notebooks/bad.md", std::string("\xc3\x28", 2));
  fs::create_directories(dir / "notebooks/folder.md");
  fs::create_symlink("../nothing.md", dir / "notebooks/dangling.md");
  write_file(dir / "journals/notes.txt", "any name the rule accepts");

  // The answer splits the keys three ways. notes.txt is read here because it was asked for by
  // name, and journals\a.md keeps the spelling it was asked with, so the page can match the answer
  // to its request.
  auto r = read_files(dir.path().string(), {"journals/a.md", "notebooks/bad.md", "notebooks/folder.md", "notebooks/dangling.md",
                                            "journals/none.md", "tarnvale.json", "journals/notes.txt", "journals\\a.md"});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().files, (FileMap{{"journals/a.md", "a"}, {"journals/notes.txt", "any name the rule accepts"}, {"journals\\a.md", "a"}}));
  EXPECT_EQ(r.value().unreadable, (FileMap{{"notebooks/bad.md", eilseq()},
                                           {"notebooks/folder.md", io_error_text(EISDIR)},
                                           {"notebooks/dangling.md", io_error_text(ENOENT)}}));
  // Absent means that no entry has the name; the dangling link is an entry, so it is among the
  // unreadable.
  EXPECT_EQ(r.value().absent, (std::vector<std::string>{"journals/none.md", "tarnvale.json"}));

  auto nowhere = read_files((dir / "gone").string(), {"journals/a.md"});
  ASSERT_TRUE(nowhere.ok());
  EXPECT_EQ(nowhere.value().absent, std::vector<std::string>{"journals/a.md"});

  auto bad = read_files(dir.path().string(), {"journals/a.md", "journals/../x.md"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Invalid journal path.");
}

// What is at journals/d.md before a compare-and-replace.
enum class Before { text, other_text, non_utf8, nothing, folder, dangling_link };

void make(const fs::path& target, Before before) {
  fs::create_directories(target.parent_path());
  switch (before) {
    // 0600 differs from the 0644 a new file gets under the test's umask, so a kept mode can be
    // told from a fresh one.
    case Before::text: write_with_mode(target, "seen", 0600); break;
    case Before::other_text: write_with_mode(target, "edited elsewhere", 0600); break;
    // The letter after the byte is written as \x65 because a plain e would be taken as a third
    // digit of the escape before it.
    case Before::non_utf8: write_with_mode(target, std::string("s\xe9\x65n", 4), 0600); break;
    case Before::nothing: break;
    case Before::folder: fs::create_directories(target); break;
    case Before::dangling_link: fs::create_symlink(target.string() + ".elsewhere", target); break;
  }
}

// The bytes and mode of an entry, or how it is not a file.
std::string state_of(const fs::path& p) {
  // The link is asked about first: fs::exists follows it and would call a dangling one nothing.
  if (fs::is_symlink(p)) return "link to " + fs::read_symlink(p).string();
  if (!fs::exists(p)) return "nothing";
  if (fs::is_directory(p)) return "folder";
  return read_file(p) + " mode " + std::to_string(mode_of(p));
}

TEST(ReplaceIfUnchanged, WritesOnlyOverWhatThePageSaw) {
  const std::optional<std::string> none;
  struct Case {
    Before before;
    std::optional<std::string> expected;
    bool written;
  };
  // With an expected text the file must hold exactly that. With none there must be no entry at
  // all, so a folder or a dangling link counts as a change too. Every refusal is a successful
  // result holding false.
  const Case cases[] = {
      {Before::text, "seen", true},
      {Before::other_text, "seen", false},
      {Before::non_utf8, "seen", false},
      {Before::nothing, "seen", false},
      {Before::folder, "seen", false},
      {Before::dangling_link, "seen", false},
      {Before::nothing, none, true},
      {Before::text, none, false},
      {Before::folder, none, false},
      {Before::dangling_link, none, false},
  };
  const mode_t saved_mask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "before " << static_cast<int>(c.before) << ", expected "
                                      << c.expected.value_or("(no file)"));
    TempDir dir;
    const fs::path target = dir / "journals/d.md";
    make(target, c.before);
    const std::string was = state_of(target);
    const std::vector<std::string> names = names_in(dir / "journals");

    auto r = replace_if_unchanged(dir.path().string(), "journals/d.md", "mine", c.expected);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), c.written);
    if (c.written) {
      EXPECT_EQ(read_file(target), "mine");
      EXPECT_EQ(mode_of(target), c.before == Before::text ? 0600u : 0666u & ~0022u);
      EXPECT_EQ(names_in(dir / "journals"), std::vector<std::string>{"d.md"});
    } else {
      EXPECT_EQ(state_of(target), was);
      EXPECT_EQ(names_in(dir / "journals"), names) << "a temporary file was left";
    }
  }
  ::umask(saved_mask);
}

TEST(ReplaceIfUnchanged, AnotherWriterAtAnyMomentLosesNothing) {
  struct Case {
    const char* what;
    std::map<ReplaceStage, std::string> writes;  // what the other program saves at each moment
    bool written;
    std::string target;
    std::string displaced;  // what is kept beside the target, if anything
  };
  // The file starts as "seen". In the first case "theirs" arrives after the check, so the exchange
  // is undone and false comes back. In the second the app's write has already gone in and "theirs"
  // simply follows it, so true is right. In the third "first" forces the undoing and "second" is
  // saved over "mine" while it runs: "first" ends up in the target and "second" is kept beside it.
  const Case cases[] = {
      {"between the check and the exchange", {{ReplaceStage::compared, "theirs"}}, false, "theirs", ""},
      {"after the exchange", {{ReplaceStage::exchanged, "theirs"}}, true, "theirs", ""},
      {"twice, the second over the app's text",
       {{ReplaceStage::compared, "first"}, {ReplaceStage::restoring, "second"}},
       false,
       "first",
       "second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path target = dir / "journals/d.md";
    write_file(target, "seen");
    // The callback runs at stages inside the call, so the other program's save falls at an exact
    // moment without threads or timing.
    auto r = replace_if_unchanged(dir.path().string(), "journals/d.md", "mine", std::string("seen"), [&](ReplaceStage stage) {
      if (auto it = c.writes.find(stage); it != c.writes.end()) rename_over(target, it->second);
    });
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), c.written);
    EXPECT_EQ(read_file(target), c.target);
    std::vector<std::string> kept;
    for (const auto& name : names_in(dir / "journals")) {
      // Anything beside the target must be a displaced text under its own recognisable name; a
      // leftover temporary file or a lost text fails the test.
      if (name == "d.md") continue;
      EXPECT_TRUE(name.starts_with("d.md.displaced-")) << name;
      kept.push_back(read_file(dir / "journals" / name));
    }
    EXPECT_EQ(kept, c.displaced.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.displaced});
  }
}

TEST(WriteFilesChecked, ListsChangedFilesAndWritesTheRestSidecarLast) {
  TempDir dir;
  write_file(dir / "journals/same.md", "seen");
  write_file(dir / "journals/edited.md", "edited elsewhere");
  write_file(dir / "tarnvale.json", "{\"other\":1}");
  // same.md matches its expectation and is replaced. edited.md holds another text, and
  // tarnvale.json exists though none was expected, so both are listed and left alone. blind.md has
  // no expectation and is written without a check. A conflict does not stop the entries after it,
  // as an error would.
  auto r = write_files_checked(dir.path().string(),
                               {{"tarnvale.json", "{}"},
                                {"journals/same.md", "mine 1"},
                                {"journals/edited.md", "mine 2"},
                                {"journals/blind.md", "mine 3"},
                                {"journals\\new.md", "mine 4"}},
                               {{"journals/same.md", "seen"},
                                {"journals/edited.md", "seen"},
                                {"journals/new.md", std::nullopt},
                                {"tarnvale.json", std::nullopt}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().paths, (std::vector<std::string>{"journals/edited.md", "tarnvale.json"}));
  EXPECT_EQ(read_file(dir / "journals/same.md"), "mine 1");
  EXPECT_EQ(read_file(dir / "journals/edited.md"), "edited elsewhere");
  EXPECT_EQ(read_file(dir / "journals/blind.md"), "mine 3");
  EXPECT_EQ(read_file(dir / "journals/new.md"), "mine 4");
  EXPECT_EQ(read_file(dir / "tarnvale.json"), "{\"other\":1}");
  EXPECT_EQ(names_in(dir / "journals"), (std::vector<std::string>{"blind.md", "edited.md", "new.md", "same.md"}));

  auto bad = write_files_checked(dir.path().string(), {{"journals/../x.md", "x"}}, {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Invalid journal path.");
}

TEST(RemoveFiles, MovesFilesToTheTrashWithTheirOrigin) {
  TempDir dir;
  write_file(dir / "journals/2024-05-01.md", "gone but kept");
  auto r = remove_files(dir.path().string(), {"journals/2024-05-01.md"});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(fs::exists(dir / "journals/2024-05-01.md"));
  EXPECT_EQ(read_file(TRASH / "files/2024-05-01.md"), "gone but kept");
  const std::string info = read_file(TRASH / "info/2024-05-01.md.trashinfo");
  // The trash record names the full original path, which is what a file manager needs to put the
  // file back.
  EXPECT_NE(info.find("Path=" + (dir / "journals/2024-05-01.md").string()), std::string::npos) << info;
  // RemoveFilesChecked below compares the trash's whole listing, so what this and earlier removals
  // left there has to go first.
  fs::remove_all(TRASH);
}

TEST(RemoveFilesChecked, RemovesOnlyWhatThePageSaw) {
  TempDir dir;
  write_file(dir / "journals/same.md", "seen");
  write_file(dir / "journals/edited.md", "edited elsewhere");
  write_file(dir / "journals/unchecked.md", "anything");
  write_file(dir / "notebooks/bad.md", std::string("\xff", 1));
  // gone.md is already away, so it is neither an error nor a conflict. bad.md cannot be read as
  // text and so cannot match "seen"; it is listed and stays. unchecked.md has no expected text and
  // is removed without a comparison.
  auto r = remove_files_checked(dir.path().string(),
                                {"journals/same.md", "journals/edited.md", "journals/unchecked.md", "journals/gone.md",
                                 "notebooks/bad.md"},
                                {{"journals/same.md", "seen"},
                                 {"journals/edited.md", "seen"},
                                 {"journals/gone.md", "seen"},
                                 {"notebooks/bad.md", "seen"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().paths, (std::vector<std::string>{"journals/edited.md", "notebooks/bad.md"}));
  EXPECT_EQ(names_in(dir / "journals"), std::vector<std::string>{"edited.md"});
  EXPECT_EQ(read_file(dir / "journals/edited.md"), "edited elsewhere");
  EXPECT_EQ(read_file(dir / "notebooks/bad.md"), std::string("\xff", 1));
  EXPECT_EQ(names_in(TRASH / "files"), (std::vector<std::string>{"same.md", "unchecked.md"}));
  fs::remove_all(TRASH);
}
