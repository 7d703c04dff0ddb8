#include "journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include "io_error.h"
#include "owned.h"
#include "trash.h"
#include "utf8.h"

namespace fs = std::filesystem;

namespace tarnvale {
namespace {

constexpr const char* MD_SUFFIX = ".md";
constexpr const char* TMP_SUFFIX = ".tmp";

Failure io_failure(int err) { return fail(io_error_text(err)); }


bool folder_at(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder and its missing ancestors; an existing folder is fine.
Result<Done> create_folders(const fs::path& folder) {
  if (folder.empty()) return Done{};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return io_failure(ec.value());
  return Done{};
}

Result<Done> write_all(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_failure(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return Done{};
}

// A relative root would resolve against the host's working folder, and a NUL would cut the path
// short at the system boundary: either way the command would act on another folder.
bool usable_root(const std::string& root) {
  return !root.empty() && root.front() == '/' && root.find('\0') == std::string::npos;
}

// umask() both reads and sets the mask, racing every other thread that creates files; the kernel
// shows it read-only here.
mode_t process_umask() {
  FILE* status = std::fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (status == nullptr) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value & 0777);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

// The mode and owner a written file should end up with: the current file's, or a new file's.
struct FileMode {
  mode_t mode = 0644;
  bool keep_owner = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

FileMode mode_for(int dirfd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirfd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
    return FileMode{static_cast<mode_t>(st.st_mode & 0777), true, st.st_uid, st.st_gid};
  }
  return FileMode{static_cast<mode_t>(0666 & ~process_umask()), false, 0, 0};
}

std::string random_suffix() {
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(6, 'x');
  for (char& c : s) c = ALPHABET[g_random_int_range(0, sizeof ALPHABET - 1)];
  return s;
}

// rename without replacing anything at `to`; 0 or the errno. File systems without the flag get
// link and unlink, and failing that a check before a plain rename.
int rename_noreplace(int dirfd, const std::string& from, const std::string& to) {
  if (::renameat2(dirfd, from.c_str(), dirfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(dirfd, from.c_str(), dirfd, to.c_str(), 0) == 0) {
    ::unlinkat(dirfd, from.c_str(), 0);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  struct stat st {};
  if (::fstatat(dirfd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(dirfd, from.c_str(), dirfd, to.c_str()) == 0 ? 0 : errno;
}

// Keeps a file whose content is not known to be the app's own beside the target, under a name no
// reader loads, rather than deleting it.
void keep_as_displaced(int dirfd, const std::string& from, const std::string& name) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
  const std::string base = name + ".displaced-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    const std::string to = n == 1 ? base : base + "-" + std::to_string(n);
    if (rename_noreplace(dirfd, from, to) != EEXIST) return;
  }
}

// A temporary file beside the target, created by this process alone; removed unless handed on.
class TempFile {
 public:
  TempFile(int dirfd, std::string name, int fd) : dirfd_(dirfd), name_(std::move(name)), fd_(fd) {}
  ~TempFile() {
    fd_.reset();
    if (!name_.empty()) ::unlinkat(dirfd_, name_.c_str(), 0);
  }
  TempFile(TempFile&& other) noexcept
      : dirfd_(other.dirfd_), name_(std::exchange(other.name_, {})), fd_(std::move(other.fd_)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& name() const { return name_; }
  Fd& fd() { return fd_; }
  // The name now belongs to someone else (renamed onto the target, or already removed).
  void release() { name_.clear(); }

 private:
  int dirfd_;
  std::string name_;
  Fd fd_;
};

// "NAME.tmp" when that name is free; a leftover or a link someone planted there is neither
// followed nor removed, and a fresh name is taken instead.
Result<TempFile> create_temp(int dirfd, const std::string& name) {
  // A name that is not valid UTF-8 still gets a temporary name derived from it.
  g_autofree gchar* valid = g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size()));
  const std::string base = std::string(valid) + TMP_SUFFIX;
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  std::string candidate = base;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::openat(dirfd, candidate.c_str(), flags, 0600);
    if (fd >= 0) return TempFile(dirfd, candidate, fd);
    if (errno != EEXIST) return io_failure(errno);
    candidate = base + "." + random_suffix();
  }
  return io_failure(EEXIST);
}

// Writes the whole text, gives the file its final owner and mode only now that it is complete,
// and flushes it: without the flush a crash after the rename can leave the target empty.
Result<Done> fill_temp(TempFile& temp, const std::string& text, const FileMode& mode) {
  const int fd = temp.fd().get();
  if (auto written = write_all(fd, text); !written.ok()) return written;
  if (mode.keep_owner) (void)::fchown(fd, mode.uid, mode.gid);  // only where the process may
  if (::fchmod(fd, mode.mode) != 0) return io_failure(errno);
  if (::fsync(fd) != 0) return io_failure(errno);
  if (temp.fd().close() != 0) return io_failure(errno);
  return Done{};
}

// Whether the open file is a regular file holding exactly these bytes.
bool fd_holds(int fd, const std::string& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != bytes.size()) return false;
  char buf[65536];
  size_t at = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return at == bytes.size();
    const auto got = static_cast<size_t>(n);
    if (at + got > bytes.size() || bytes.compare(at, got, buf, got) != 0) return false;
    at += got;
  }
}

// Opening never blocks on a fifo and never makes a terminal the controlling one.
int open_for_reading(int dirfd, const char* name) {
  return ::openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Whether the entry at name (links followed) is a regular file holding exactly these bytes.
bool holds(int dirfd, const std::string& name, const std::string& bytes) {
  Fd fd(open_for_reading(dirfd, name.c_str()));
  return fd && fd_holds(fd.get(), bytes);
}

int open_folder(const fs::path& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void fsync_folder(int dirfd) {
  // Best effort: the rename is already done; a folder that cannot be flushed is still consistent.
  ::fsync(dirfd);
}

// Reads straight into the text, sized from `size_hint` (the file's size when it was looked at):
// a file that grew meanwhile is still read to its end.
Result<std::string> read_all_text(int fd, size_t size_hint = 0) {
  std::string text;
  // One byte past the size the file had, so that a file read whole needs no second buffer; a
  // journal's files are small and many, so a larger floor would double what a whole read holds.
  text.resize(size_hint > 0 ? size_hint + 1 : 4096);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_failure(errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  text.resize(used);
  if (!is_valid_utf8(text)) return io_failure(EILSEQ);
  return text;
}

enum class Found { text, unreadable, absent };

// What one journal path holds: its text, the reason it cannot be read, or no entry at all.
struct JournalRead {
  Found found;
  std::string text;  // the reason when unreadable
};

JournalRead unreadable_because(int err) { return JournalRead{Found::unreadable, io_error_text(err)}; }

JournalRead read_journal_file(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return JournalRead{Found::absent, {}};
    return unreadable_because(errno);
  }
  // Looked at before opening: opening a device may do something.
  if (::stat(path.c_str(), &st) != 0) return unreadable_because(errno);
  if (S_ISDIR(st.st_mode)) return unreadable_because(EISDIR);
  if (!S_ISREG(st.st_mode)) return unreadable_because(EINVAL);
  Fd fd(open_for_reading(AT_FDCWD, path.c_str()));
  if (!fd) return unreadable_because(errno);
  if (::fstat(fd.get(), &st) != 0) return unreadable_because(errno);
  if (!S_ISREG(st.st_mode)) return unreadable_because(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  auto text = read_all_text(fd.get(), static_cast<size_t>(st.st_size));
  if (!text.ok()) return JournalRead{Found::unreadable, text.error()};
  return JournalRead{Found::text, std::move(text.value())};
}

// A listed entry that was a regular file: opened without following a link, and read only if it is
// still a regular file. Anything else (a link planted since, a file gone since) takes the careful path.
JournalRead read_listed_file(int dirfd, const fs::path& folder, const char* name) {
  Fd fd(::openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return read_journal_file(folder / name);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unreadable_because(errno);
  if (!S_ISREG(st.st_mode)) return read_journal_file(folder / name);
  auto text = read_all_text(fd.get(), static_cast<size_t>(st.st_size));
  if (!text.ok()) return JournalRead{Found::unreadable, text.error()};
  return JournalRead{Found::text, std::move(text.value())};
}

// The page may spell a journal path with backslashes; both spellings name one file.
std::string journal_key(std::string key) {
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// write_files with or without expected texts: with, a changed file is listed instead of written.
Result<Done> write_entries(const std::string& root_text, const std::vector<std::pair<std::string, std::string>>& files,
                           const ExpectedMap* expected, Changed* changed) {
  const fs::path root = root_text;
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  if (auto made = create_folders(root); !made.ok()) return made;

  std::unordered_map<std::string, const std::optional<std::string>*> expected_by_key;
  if (expected != nullptr) {
    for (const auto& [key, text] : *expected) expected_by_key.emplace(journal_key(key), &text);
  }
  auto write_one = [&](const std::string& key, const std::string& text) -> Result<Done> {
    auto target = resolve_under(root, key);
    if (!target.ok()) return fail(target.error());
    auto seen = expected_by_key.find(journal_key(key));
    if (seen == expected_by_key.end()) return atomic_write(target.value(), text);
    auto written = replace_if_unchanged(target.value(), text, *seen->second);
    if (!written.ok()) return fail(written.error());
    if (!written.value()) changed->paths.push_back(key);
    return Done{};
  };

  const std::string* sidecar_text = nullptr;
  for (const auto& [key, text] : files) {
    if (key == SIDECAR_NAME) {
      sidecar_text = &text;
      continue;
    }
    if (auto w = write_one(key, text); !w.ok()) return w;
  }
  if (sidecar_text != nullptr) return write_one(SIDECAR_NAME, *sidecar_text);
  return Done{};
}

// Without a trash the file is deleted; when it must hold a text, it is first taken aside, so that
// the check and the deletion see the same file.
Result<bool> delete_entry(const fs::path& target, const std::string* expected) {
  Fd dir(open_folder(target.parent_path()));
  if (!dir) return io_failure(errno);
  const std::string name = target.filename().string();
  if (expected == nullptr) {
    if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) return io_failure(errno);
    return true;
  }
  const std::string aside = name + ".removing-" + random_suffix();
  if (int err = rename_noreplace(dir.get(), name, aside); err != 0) {
    if (err == ENOENT) return true;
    return io_failure(err);
  }
  if (holds(dir.get(), aside, *expected)) {
    if (::unlinkat(dir.get(), aside.c_str(), 0) != 0) return io_failure(errno);
    return true;
  }
  if (rename_noreplace(dir.get(), aside, name) != 0) keep_as_displaced(dir.get(), aside, name);
  return false;
}

// Moves one journal file to the trash; with expected, only while it holds that text. True when
// it is gone (already gone counts), false when it was left because it changed.
Result<bool> remove_entry(const fs::path& target, const std::string* expected) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return true;
  struct stat entry {};
  if (::lstat(target.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) return io_failure(EISDIR);
  Fd seen;
  if (expected != nullptr) {
    seen.reset(open_for_reading(AT_FDCWD, target.c_str()));
    if (!seen || !fd_holds(seen.get(), *expected)) return false;
    struct stat was {};
    struct stat now {};
    if (::fstat(seen.get(), &was) != 0 || ::stat(target.c_str(), &now) != 0 || was.st_dev != now.st_dev ||
        was.st_ino != now.st_ino) {
      return false;
    }
  }
  auto trashed = move_to_trash(target);
  if (!trashed.ok()) return fail(trashed.error());
  if (trashed.value() == TrashOutcome::unsupported) return delete_entry(target, expected);
  if (expected != nullptr) {
    // The file checked was replaced just before the move: the trash got the other writer's file,
    // where it is kept, and the page hears that the path changed.
    struct stat was {};
    if (::fstat(seen.get(), &was) == 0 && was.st_nlink == 0) return false;
  }
  return true;
}

Result<Done> remove_entries(const std::string& root_text, const std::vector<std::string>& paths, const FileMap* expected,
                            Changed* changed) {
  const fs::path root = root_text;
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  std::unordered_map<std::string, const std::string*> expected_by_key;
  if (expected != nullptr) {
    for (const auto& [key, text] : *expected) expected_by_key.emplace(journal_key(key), &text);
  }
  for (const auto& relative : paths) {
    auto target = resolve_under(root, relative);
    if (!target.ok()) return fail(target.error());
    auto seen = expected_by_key.find(journal_key(relative));
    auto removed = remove_entry(target.value(), seen == expected_by_key.end() ? nullptr : seen->second);
    if (!removed.ok()) return fail(removed.error());
    if (!removed.value()) changed->paths.push_back(relative);
  }
  return Done{};
}

// The sidecar's conflict copies at the root; a root that cannot be listed still has its sidecar
// and subfolders read.
void read_sidecar_copies(const fs::path& root, Tree& tree) {
  Dir dir = open_dir(root.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!sidecar_copy_name(name)) continue;
    auto read = read_journal_file(root / name);
    if (read.found == Found::text) tree.files.insert_or_assign(name, std::move(read.text));
    if (read.found == Found::unreadable) tree.unreadable.insert_or_assign(name, std::move(read.text));
  }
}

}  // namespace

bool sync_service_name(std::string_view name) {
  if (name.starts_with(".syncthing.") || name.starts_with("~syncthing~")) return true;
  for (std::string_view marker : {".stfolder", ".stignore", ".stversions"}) {
    if (name.starts_with(marker) && (name.size() == marker.size() || name[marker.size()] == '.' || name[marker.size()] == '-')) {
      return true;
    }
  }
  if (name.ends_with(".!sync") || name.starts_with(".unison.") || name == ".sync") return true;
  // Nextcloud and ownCloud download into ".NAME.~1a2b" and keep their journal in ".sync_*.db".
  if (name.starts_with('.')) {
    const auto tilde = name.rfind(".~");
    if (tilde != std::string_view::npos && tilde > 1 && tilde + 2 < name.size()) return true;
    if (name.starts_with(".sync_") || name.starts_with("._sync_")) return true;
  }
  return false;
}

bool journal_file_name(std::string_view name) {
  return name.size() >= 3 && name.ends_with(MD_SUFFIX) && is_valid_utf8(name) && !sync_service_name(name);
}

bool sidecar_copy_name(std::string_view name) {
  constexpr std::string_view stem = "tarnvale";
  constexpr std::string_view json = ".json";
  if (name.size() <= stem.size() + json.size() || !name.starts_with(stem) || !name.ends_with(json)) return false;
  if (name == SIDECAR_NAME || name.find('/') != std::string_view::npos || !is_valid_utf8(name)) return false;
  const std::string_view middle = name.substr(stem.size(), name.size() - stem.size() - json.size());
  for (std::string_view mark : {".sync-conflict-", "conflicted copy", "_conflict-", "(SFConflict "}) {
    if (middle.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

Result<std::string> read_utf8_file(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return io_failure(errno);
  return read_all_text(fd.get());
}

Result<Done> atomic_write(const fs::path& target, const std::string& text) {
  const fs::path folder = target.parent_path();
  const std::string name = target.filename().string();
  if (name.empty()) return io_failure(EISDIR);
  if (auto made = create_folders(folder); !made.ok()) return made;
  Fd dir(open_folder(folder));
  if (!dir) return io_failure(errno);

  auto temp = create_temp(dir.get(), name);
  if (!temp.ok()) return fail(temp.error());
  if (auto filled = fill_temp(temp.value(), text, mode_for(dir.get(), name)); !filled.ok()) return filled;
  if (::renameat(dir.get(), temp.value().name().c_str(), dir.get(), name.c_str()) != 0) return io_failure(errno);
  temp.value().release();
  fsync_folder(dir.get());
  return Done{};
}

Result<bool> replace_if_unchanged(const fs::path& target, const std::string& text, const std::optional<std::string>& expected,
                                  const ReplaceHook& hook) {
  const fs::path folder = target.parent_path();
  const std::string name = target.filename().string();
  if (name.empty()) return io_failure(EISDIR);
  if (!expected) {
    if (auto made = create_folders(folder); !made.ok()) return fail(made.error());
  }
  Fd dir(open_folder(folder));
  if (!dir) {
    // No folder, so no file: not what the page saw.
    if (expected && (errno == ENOENT || errno == ENOTDIR)) return false;
    return io_failure(errno);
  }
  const int dirfd = dir.get();
  auto made = create_temp(dirfd, name);
  if (!made.ok()) return fail(made.error());
  TempFile& temp = made.value();
  if (auto filled = fill_temp(temp, text, mode_for(dirfd, name)); !filled.ok()) return fail(filled.error());
  auto at = [&](ReplaceStage stage) {
    if (hook) hook(stage);
  };

  if (!expected) {
    const int err = rename_noreplace(dirfd, temp.name(), name);
    if (err == EEXIST) return false;
    if (err != 0) return io_failure(err);
    temp.release();
    fsync_folder(dirfd);
    return true;
  }

  if (!holds(dirfd, name, *expected)) return false;
  at(ReplaceStage::compared);
  if (::renameat2(dirfd, temp.name().c_str(), dirfd, name.c_str(), RENAME_EXCHANGE) != 0) {
    const int err = errno;
    if (err == ENOENT) return false;  // removed since the check
    if (err != EINVAL && err != ENOSYS) return io_failure(err);
    // This file system cannot exchange: the check and the rename are two steps.
    if (::renameat(dirfd, temp.name().c_str(), dirfd, name.c_str()) != 0) return io_failure(errno);
    temp.release();
    fsync_folder(dirfd);
    return true;
  }
  at(ReplaceStage::exchanged);
  // The temporary name now holds the file that was at the target.
  if (holds(dirfd, temp.name(), *expected)) {
    ::unlinkat(dirfd, temp.name().c_str(), 0);
    temp.release();
    fsync_folder(dirfd);
    return true;
  }
  // Another writer replaced the file after the check: theirs goes back.
  at(ReplaceStage::restoring);
  if (::renameat2(dirfd, temp.name().c_str(), dirfd, name.c_str(), RENAME_EXCHANGE) != 0) {
    if (rename_noreplace(dirfd, temp.name(), name) != 0) keep_as_displaced(dirfd, temp.name(), name);
  } else if (holds(dirfd, temp.name(), text)) {
    ::unlinkat(dirfd, temp.name().c_str(), 0);
  } else {
    // Yet another writer replaced our text meanwhile: that file is not ours to delete.
    keep_as_displaced(dirfd, temp.name(), name);
  }
  temp.release();
  fsync_folder(dirfd);
  return false;
}

Result<fs::path> resolve_under(const fs::path& root, const std::string& relative) {
  const std::string candidate = journal_key(relative);
  const auto slashes = std::count(candidate.begin(), candidate.end(), '/');
  const auto in_folder = [&](std::string_view folder) {
    return slashes == 1 && candidate.starts_with(folder) && candidate[folder.size()] == '/';
  };
  const bool accepted = candidate == SIDECAR_NAME || (slashes == 0 && sidecar_copy_name(candidate)) || in_folder(JOURNALS_DIR) ||
                        in_folder(NOTEBOOKS_DIR);
  if (!accepted) return fail(INVALID_JOURNAL_PATH);

  fs::path resolved = root;
  size_t start = 0;
  for (;;) {
    size_t slash = candidate.find('/', start);
    std::string segment = candidate.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // A NUL would silently cut the path short at the system boundary.
    if (segment.empty() || segment == "." || segment == ".." || segment.find('\0') != std::string::npos) {
      return fail(INVALID_JOURNAL_PATH);
    }
    resolved /= segment;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return resolved;
}

Result<Done> read_dir_files(const fs::path& folder, const std::string& prefix, FileMap& files, FileMap* unreadable) {
  if (!folder_at(folder)) return Done{};
  Dir dir = open_dir(folder.c_str());
  if (!dir) return io_failure(errno);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return io_failure(errno);
      return Done{};
    }
    const std::string name = entry->d_name;
    if (!journal_file_name(name)) continue;
    // Most entries are plain files: read relative to the listing, with no path looked up again.
    auto read = entry->d_type == DT_REG ? read_listed_file(::dirfd(dir.get()), folder, entry->d_name) : read_journal_file(folder / name);
    const std::string key = prefix + "/" + name;
    if (read.found == Found::text) {
      files.insert_or_assign(key, std::move(read.text));
    } else if (read.found == Found::unreadable && unreadable != nullptr) {
      unreadable->insert_or_assign(key, std::move(read.text));
    }
  }
}

Result<Tree> read_tree(const std::string& root_text) {
  const fs::path root = root_text;
  struct stat st {};
  if (!usable_root(root_text) || ::stat(root.c_str(), &st) != 0) return Tree{{}, true, {}};

  Tree tree;
  // A root that is a plain file holds no journal files, readable or not.
  if (S_ISDIR(st.st_mode)) {
    auto sidecar = read_journal_file(root / SIDECAR_NAME);
    if (sidecar.found == Found::text) tree.files.emplace(SIDECAR_NAME, std::move(sidecar.text));
    if (sidecar.found == Found::unreadable) tree.unreadable.emplace(SIDECAR_NAME, std::move(sidecar.text));
    read_sidecar_copies(root, tree);
  }
  for (const char* sub : {JOURNALS_DIR, NOTEBOOKS_DIR}) {
    if (auto r = read_dir_files(root / sub, sub, tree.files, &tree.unreadable); !r.ok()) return fail(r.error());
  }
  return tree;
}

std::optional<TreePreview> read_preview(const std::string& root_text, std::string_view month_day, size_t min_days) {
  const fs::path root = root_text;
  struct stat st {};
  if (!usable_root(root_text) || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  if (month_day.size() != 6 || month_day[0] != '-' || month_day[3] != '-') return std::nullopt;

  const fs::path days_folder = root / JOURNALS_DIR;
  if (!folder_at(days_folder)) return std::nullopt;
  Dir dir = open_dir(days_folder.c_str());
  if (!dir) return std::nullopt;
  TreePreview preview;
  std::vector<std::string> wanted;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::nullopt;
      break;
    }
    const std::string name = entry->d_name;
    if (!journal_file_name(name)) continue;
    preview.days.push_back(std::string(JOURNALS_DIR) + "/" + name);
    // "YYYY-MM-DD.md": the days "On this day" shows, and today.
    if (name.size() == 13 && std::string_view(name).substr(4, 6) == month_day) wanted.push_back(name);
  }
  if (preview.days.size() < min_days) return std::nullopt;

  const auto keep = [&](const std::string& key, JournalRead read) {
    if (read.found == Found::text) preview.tree.files.insert_or_assign(key, std::move(read.text));
    return read.found != Found::unreadable;
  };
  for (const auto& name : wanted) {
    if (!keep(std::string(JOURNALS_DIR) + "/" + name, read_listed_file(::dirfd(dir.get()), days_folder, name.c_str()))) return std::nullopt;
  }
  if (!keep(SIDECAR_NAME, read_journal_file(root / SIDECAR_NAME))) return std::nullopt;
  FileMap unreadable;
  if (auto r = read_dir_files(root / NOTEBOOKS_DIR, NOTEBOOKS_DIR, preview.tree.files, &unreadable); !r.ok() || !unreadable.empty()) {
    return std::nullopt;
  }
  return preview;
}

Result<FileSet> read_files(const std::string& root_text, const std::vector<std::string>& paths) {
  const fs::path root = root_text;
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  FileSet set;
  for (const auto& relative : paths) {
    auto target = resolve_under(root, relative);
    if (!target.ok()) return fail(target.error());
    auto read = read_journal_file(target.value());
    if (read.found == Found::text) {
      set.files.insert_or_assign(relative, std::move(read.text));
    } else if (read.found == Found::unreadable) {
      set.unreadable.insert_or_assign(relative, std::move(read.text));
    } else if (std::find(set.absent.begin(), set.absent.end(), relative) == set.absent.end()) {
      set.absent.push_back(relative);
    }
  }
  return set;
}

Result<Done> write_files(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files) {
  return write_entries(root, files, nullptr, nullptr);
}

Result<Changed> write_files_checked(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files,
                                    const ExpectedMap& expected) {
  Changed changed;
  if (auto r = write_entries(root, files, &expected, &changed); !r.ok()) return fail(r.error());
  return changed;
}

Result<Done> remove_files(const std::string& root, const std::vector<std::string>& paths) {
  return remove_entries(root, paths, nullptr, nullptr);
}

Result<Changed> remove_files_checked(const std::string& root, const std::vector<std::string>& paths, const FileMap& expected) {
  Changed changed;
  if (auto r = remove_entries(root, paths, &expected, &changed); !r.ok()) return fail(r.error());
  return changed;
}

}  // namespace tarnvale
