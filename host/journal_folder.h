// The journal folder commands: read the whole tree or some files, write files atomically (blindly,
// or only over the content the page last saw), move files to the trash.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "result.h"

namespace tarnvale {

inline constexpr const char* SIDECAR_NAME = "tarnvale.json";
inline constexpr const char* JOURNALS_DIR = "journals";
inline constexpr const char* NOTEBOOKS_DIR = "notebooks";
inline constexpr const char* INVALID_JOURNAL_PATH = "Invalid journal path.";

using FileMap = std::unordered_map<std::string, std::string>;
// A journal path and the text the page last saw there; nullopt: the page saw no file there.
using ExpectedMap = std::unordered_map<std::string, std::optional<std::string>>;

struct Tree {
  FileMap files;
  bool missing = false;
  // Journal files that exist but cannot be read, with the reason (the I/O error text).
  FileMap unreadable;
};

struct FileSet {
  FileMap files;
  FileMap unreadable;
  // Paths with no directory entry at all.
  std::vector<std::string> absent;
};

// Paths left untouched because their content was not what the page expected.
struct Changed {
  std::vector<std::string> paths;
};

// Whether a file name inside journals/ or notebooks/ names a journal file: valid UTF-8, ending in
// ".md", and not one of a sync service's own temporary or marker files.
bool journal_file_name(std::string_view name);

// Whether a name is a sync service's own temporary or marker file (Syncthing's ".syncthing.*.tmp",
// ".stfolder", Nextcloud's ".NAME.~1a2b", ...): never read, listed or reported.
bool sync_service_name(std::string_view name);

// Whether a name at the folder's root is a sync service's conflict copy of the sidecar
// ("tarnvale.sync-conflict-20240501-120000-ABCDEFG.json", "tarnvale (conflicted copy ...).json"):
// read with the journal files, and a journal path, so the page can merge it and then remove it.
bool sidecar_copy_name(std::string_view name);

// Reads a whole file as UTF-8 text; fails with the I/O error text (EILSEQ for invalid UTF-8).
Result<std::string> read_utf8_file(const std::filesystem::path& path);

// Replaces the file at target through a temporary file beside it, created exclusively (never
// through a link planted at its name), flushed to stable storage before the rename and the folder
// flushed after it. A rewritten file keeps its permission bits and, where allowed, its owner; a
// new one gets 0666 less the umask. Creates missing parent folders.
Result<Done> atomic_write(const std::filesystem::path& target, const std::string& text);

// Moments inside replace_if_unchanged where a test may play another writer.
enum class ReplaceStage { compared, exchanged, restoring };
using ReplaceHook = std::function<void(ReplaceStage)>;

// Writes text to the journal path under root only if the file there holds exactly expected
// (nullopt: only if there is no entry at all); true when written, false when the entry was left as
// it is. Another writer's change made at any moment is never lost: if it lands between the check and
// the replace, it is put back, or kept beside the target as NAME.displaced-TIME when that is no
// longer possible.
Result<bool> replace_if_unchanged(const std::string& root, const std::string& relative, const std::string& text,
                                  const std::optional<std::string>& expected, const ReplaceHook& hook = {});

// The absolute path for a journal path ("tarnvale.json", a sidecar copy, "journals/NAME",
// "notebooks/NAME"), or "Invalid journal path.".
Result<std::filesystem::path> resolve_under(const std::filesystem::path& root, const std::string& relative);

// Every journal path is opened beneath the root's handle (see beneath.h): a link that stays inside
// the folder is followed, one that leads outside is never read or written through, and is listed as
// unreadable like a device, a pipe or a socket. The root itself may be a link.
Result<Tree> read_tree(const std::string& root);
// What a large journal's first frame needs, read ahead of the rest: the sidecar, every notebook and the
// days whose names share month_day ("-MM-DD"), with every day file named in `days`. Nullopt where
// journals/ lists fewer than min_days files, the root is no folder, or any of these could not be read
// as it is: the whole tree is read instead.
struct TreePreview {
  Tree tree;
  std::vector<std::string> days;
};
std::optional<TreePreview> read_preview(const std::string& root, std::string_view month_day, size_t min_days);

// A journal path whose entry exists but is no regular file (a folder, a dangling link) is unreadable,
// not absent: only a path with no entry at all is free for a new file.
Result<FileSet> read_files(const std::string& root, const std::vector<std::string>& paths);

// Entries are written in the order given, except that the sidecar always comes last.
Result<Done> write_files(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files);
// As write_files, but an entry with a key in expected is written only over the content expected
// there; the others are listed as changed and left alone.
Result<Changed> write_files_checked(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files,
                                    const ExpectedMap& expected);

// Removed files go to the desktop trash, or are deleted where their file system has none.
Result<Done> remove_files(const std::string& root, const std::vector<std::string>& paths);
// As remove_files, but a path with an entry in expected is removed only if it holds that text.
Result<Changed> remove_files_checked(const std::string& root, const std::vector<std::string>& paths,
                                     const FileMap& expected);

}  // namespace tarnvale
