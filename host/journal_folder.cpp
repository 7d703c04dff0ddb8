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

#include "beneath.h"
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

// A link at the name is replaced, not written through: its target's mode is none of the file's business.
FileMode mode_for(int dirfd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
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
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Whether the journal path is, beneath the root, a regular file holding exactly these bytes.
bool holds(int rootfd, const std::string& key, const std::string& bytes) {
  Fd fd(open_beneath(rootfd, key, READ_FLAGS));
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

JournalRead unreadable_because(std::string reason) { return JournalRead{Found::unreadable, std::move(reason)}; }

// Why an entry that is no regular file gives no text.
std::string not_a_file(mode_t mode) {
  if (S_ISDIR(mode)) return io_error_text(EISDIR);
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  return io_error_text(EINVAL);
}

JournalRead read_open_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return unreadable_because(io_error_text(errno));
  if (!S_ISREG(st.st_mode)) return unreadable_because(not_a_file(st.st_mode));
  auto text = read_all_text(fd, static_cast<size_t>(st.st_size));
  if (!text.ok()) return unreadable_because(text.error());
  return JournalRead{Found::text, std::move(text.value())};
}

// A journal path, read beneath the journal folder's handle: links that stay inside are followed,
// anything else is never opened for reading.
JournalRead read_journal_file(int rootfd, const std::string& key) {
  // Looked at before opening: opening a device may do something.
  const int looked = open_beneath(rootfd, key, O_PATH);
  if (looked < 0) {
    if (looked != -ENOENT && looked != -ENOTDIR) return unreadable_because(beneath_error_text(-looked));
    // A dangling link is an entry all the same: only a name with no entry is free for a file.
    Fd entry(open_beneath(rootfd, key, O_PATH | O_NOFOLLOW));
    if (!entry) return JournalRead{Found::absent, {}};
    return unreadable_because(io_error_text(-looked));
  }
  Fd path(looked);
  struct stat st {};
  if (::fstat(path.get(), &st) != 0) return unreadable_because(io_error_text(errno));
  if (!S_ISREG(st.st_mode)) return unreadable_because(not_a_file(st.st_mode));
  const int opened = open_beneath(rootfd, key, READ_FLAGS);
  if (opened < 0) return unreadable_because(beneath_error_text(-opened));
  Fd fd(opened);
  return read_open_file(fd.get());
}

// A listed entry that was a regular file: opened without following a link, and read only if it is
// still a regular file. Anything else (a link, a file gone or replaced since) takes the careful path.
JournalRead read_listed_file(int rootfd, int dirfd, const std::string& folder, const char* name) {
  Fd fd(::openat(dirfd, name, READ_FLAGS | O_NOFOLLOW));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return read_journal_file(rootfd, folder + "/" + name);
  return read_open_file(fd.get());
}

// The page may spell a journal path with backslashes; both spellings name one file.
std::string journal_key(std::string key) {
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// A journal path taken apart: the folder beneath the root ("" for the sidecar and its copies) and the name.
struct JournalPath {
  std::string folder;
  std::string name;
  std::string key() const { return folder.empty() ? name : folder + "/" + name; }
};

Result<JournalPath> parse_journal_path(const std::string& relative) {
  const std::string candidate = journal_key(relative);
  // A NUL would silently cut the path short at the system boundary.
  if (candidate.find('\0') != std::string::npos) return fail(INVALID_JOURNAL_PATH);
  const auto slash = candidate.find('/');
  if (slash == std::string::npos) {
    if (candidate == SIDECAR_NAME || sidecar_copy_name(candidate)) return JournalPath{"", candidate};
    return fail(INVALID_JOURNAL_PATH);
  }
  JournalPath path{candidate.substr(0, slash), candidate.substr(slash + 1)};
  const bool plain_name = !path.name.empty() && path.name != "." && path.name != ".." && path.name.find('/') == std::string::npos;
  if ((path.folder != JOURNALS_DIR && path.folder != NOTEBOOKS_DIR) || !plain_name) return fail(INVALID_JOURNAL_PATH);
  return path;
}

Failure folder_failure(const std::string& folder, int err) {
  if (err == EXDEV || (err == ELOOP && !confined_lookups())) return fail("The folder " + folder + " is " + beneath_error_text(err) + ".");
  return io_failure(err);
}

// The journal folder, opened once: every journal path is opened relative to it, and journals/ and
// notebooks/ beneath it. The root itself may be a link: the person chose it.
class JournalFolder {
 public:
  // An empty handle with the errno when the root cannot be opened as a folder.
  static JournalFolder open(const std::string& root) {
    JournalFolder folder;
    folder.root_.reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder.error_ = folder.root_ ? 0 : errno;
    return folder;
  }
  explicit operator bool() const { return static_cast<bool>(root_); }
  int error() const { return error_; }
  int root() const { return root_.get(); }

  // The folder a journal path lies in, beneath the root; created when asked and missing. The
  // descriptor, or minus the errno.
  int folder(const std::string& name, bool create) {
    if (name.empty()) return root_.get();
    Fd& held = name == JOURNALS_DIR ? journals_ : notebooks_;
    if (held) return held.get();
    int fd = open_beneath(root_.get(), name, O_RDONLY | O_DIRECTORY);
    if (fd == -ENOENT && create) {
      if (::mkdirat(root_.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return -errno;
      fd = open_beneath(root_.get(), name, O_RDONLY | O_DIRECTORY);
    }
    if (fd >= 0) held.reset(fd);
    return fd;
  }

 private:
  Fd root_;
  Fd journals_;
  Fd notebooks_;
  int error_ = 0;
};

// A folder the app makes for a journal is private: a diary is no one else's. Its parents, and any
// folder that exists already, keep the modes they have.
Result<Done> create_root(const fs::path& root) {
  if (auto made = create_folders(root.parent_path()); !made.ok()) return made;
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return io_failure(errno);
  return Done{};
}

// Replaces name in the folder through a temporary file beside it (see atomic_write).
Result<Done> write_at(int dirfd, const std::string& name, const std::string& text) {
  auto temp = create_temp(dirfd, name);
  if (!temp.ok()) return fail(temp.error());
  if (auto filled = fill_temp(temp.value(), text, mode_for(dirfd, name)); !filled.ok()) return filled;
  if (::renameat(dirfd, temp.value().name().c_str(), dirfd, name.c_str()) != 0) return io_failure(errno);
  temp.value().release();
  fsync_folder(dirfd);
  return Done{};
}

// One entry of the journal folder: the handles it is reached by, and its path.
struct Entry {
  int rootfd;
  int dirfd;
  const JournalPath& path;
  std::string key_of(const std::string& name) const { return path.folder.empty() ? name : path.folder + "/" + name; }
};

Result<bool> replace_at(const Entry& at_entry, const std::string& text, const std::optional<std::string>& expected, const ReplaceHook& hook) {
  const int dirfd = at_entry.dirfd;
  const std::string& name = at_entry.path.name;
  auto made = create_temp(dirfd, name);
  if (!made.ok()) return fail(made.error());
  TempFile& temp = made.value();
  if (auto filled = fill_temp(temp, text, mode_for(dirfd, name)); !filled.ok()) return fail(filled.error());
  auto at = [&](ReplaceStage stage) {
    if (hook) hook(stage);
  };
  const auto temp_holds = [&](const std::string& bytes) { return holds(at_entry.rootfd, at_entry.key_of(temp.name()), bytes); };

  if (!expected) {
    const int err = rename_noreplace(dirfd, temp.name(), name);
    if (err == EEXIST) return false;
    if (err != 0) return io_failure(err);
    temp.release();
    fsync_folder(dirfd);
    return true;
  }

  if (!holds(at_entry.rootfd, at_entry.path.key(), *expected)) return false;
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
  // The temporary name now holds the entry that was at the target.
  if (temp_holds(*expected)) {
    ::unlinkat(dirfd, temp.name().c_str(), 0);
    temp.release();
    fsync_folder(dirfd);
    return true;
  }
  // Another writer replaced the file after the check: theirs goes back.
  at(ReplaceStage::restoring);
  if (::renameat2(dirfd, temp.name().c_str(), dirfd, name.c_str(), RENAME_EXCHANGE) != 0) {
    if (rename_noreplace(dirfd, temp.name(), name) != 0) keep_as_displaced(dirfd, temp.name(), name);
  } else if (temp_holds(text)) {
    ::unlinkat(dirfd, temp.name().c_str(), 0);
  } else {
    // Yet another writer replaced our text meanwhile: that file is not ours to delete.
    keep_as_displaced(dirfd, temp.name(), name);
  }
  temp.release();
  fsync_folder(dirfd);
  return false;
}

// write_files with or without expected texts: with, a changed file is listed instead of written.
Result<Done> write_entries(const std::string& root_text, const std::vector<std::pair<std::string, std::string>>& files,
                           const ExpectedMap* expected, Changed* changed) {
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  if (auto made = create_root(root_text); !made.ok()) return made;
  JournalFolder folder = JournalFolder::open(root_text);
  if (!folder) return io_failure(folder.error());

  std::unordered_map<std::string, const std::optional<std::string>*> expected_by_key;
  if (expected != nullptr) {
    for (const auto& [key, text] : *expected) expected_by_key.emplace(journal_key(key), &text);
  }
  auto write_one = [&](const std::string& key, const std::string& text) -> Result<Done> {
    auto path = parse_journal_path(key);
    if (!path.ok()) return fail(path.error());
    auto seen = expected_by_key.find(path.value().key());
    const bool checked = seen != expected_by_key.end();
    // Over a text the page saw, the folder must be there already: no folder, no file.
    const int dirfd = folder.folder(path.value().folder, !checked || !seen->second->has_value());
    if (dirfd < 0 && checked && seen->second->has_value() && (dirfd == -ENOENT || dirfd == -ENOTDIR)) {
      changed->paths.push_back(key);
      return Done{};
    }
    if (dirfd < 0) return folder_failure(path.value().folder, -dirfd);
    if (!checked) return write_at(dirfd, path.value().name, text);
    auto written = replace_at(Entry{folder.root(), dirfd, path.value()}, text, *seen->second, {});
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
Result<bool> delete_entry(const Entry& entry, const std::string* expected) {
  const int dirfd = entry.dirfd;
  const std::string& name = entry.path.name;
  if (expected == nullptr) {
    if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT) return io_failure(errno);
    return true;
  }
  const std::string aside = name + ".removing-" + random_suffix();
  if (int err = rename_noreplace(dirfd, name, aside); err != 0) {
    if (err == ENOENT) return true;
    return io_failure(err);
  }
  if (holds(entry.rootfd, entry.key_of(aside), *expected)) {
    if (::unlinkat(dirfd, aside.c_str(), 0) != 0) return io_failure(errno);
    return true;
  }
  if (rename_noreplace(dirfd, aside, name) != 0) keep_as_displaced(dirfd, aside, name);
  return false;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The trash takes a path: the folder's own path as the kernel knows its handle now, with no link in
// it, and only while that path still leads to the same folder.
Result<fs::path> trash_path(const Entry& entry) {
  g_autofree gchar* own = g_file_read_link(("/proc/self/fd/" + std::to_string(entry.dirfd)).c_str(), nullptr);
  struct stat handle {};
  struct stat named {};
  if (own == nullptr || own[0] != '/' || ::fstat(entry.dirfd, &handle) != 0 || ::lstat(own, &named) != 0 || !S_ISDIR(named.st_mode) ||
      !same_file(handle, named)) {
    return fail("The folder " + (entry.path.folder.empty() ? std::string("of the journal") : entry.path.folder) +
                " moved while a file in it was being removed.");
  }
  return fs::path(own) / entry.path.name;
}

// Moves one journal file to the trash; with expected, only while it holds that text. True when
// it is gone (already gone counts), false when it was left because it changed.
Result<bool> remove_entry(const Entry& entry, const std::string* expected) {
  struct stat st {};
  if (::fstatat(entry.dirfd, entry.path.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    return io_failure(errno);
  }
  if (S_ISDIR(st.st_mode)) return io_failure(EISDIR);
  Fd seen;
  if (expected != nullptr) {
    seen.reset(open_beneath(entry.rootfd, entry.path.key(), READ_FLAGS));
    if (!seen || !fd_holds(seen.get(), *expected)) return false;
    struct stat was {};
    struct stat now {};
    Fd again(open_beneath(entry.rootfd, entry.path.key(), O_PATH));
    if (!again || ::fstat(seen.get(), &was) != 0 || ::fstat(again.get(), &now) != 0 || !same_file(was, now)) return false;
  }
  auto target = trash_path(entry);
  if (!target.ok()) return fail(target.error());
  auto trashed = move_to_trash(target.value());
  if (!trashed.ok()) return fail(trashed.error());
  if (trashed.value() == TrashOutcome::unsupported) return delete_entry(entry, expected);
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
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  std::unordered_map<std::string, const std::string*> expected_by_key;
  if (expected != nullptr) {
    for (const auto& [key, text] : *expected) expected_by_key.emplace(journal_key(key), &text);
  }
  std::vector<JournalPath> parsed;
  for (const auto& relative : paths) {
    auto path = parse_journal_path(relative);
    if (!path.ok()) return fail(path.error());
    parsed.push_back(std::move(path.value()));
  }
  JournalFolder folder = JournalFolder::open(root_text);
  // No folder: nothing of it is left to remove.
  if (!folder && (folder.error() == ENOENT || folder.error() == ENOTDIR)) return Done{};
  if (!folder) return io_failure(folder.error());
  for (size_t i = 0; i < parsed.size(); ++i) {
    const int dirfd = folder.folder(parsed[i].folder, false);
    if (dirfd == -ENOENT || dirfd == -ENOTDIR) continue;
    if (dirfd < 0) return folder_failure(parsed[i].folder, -dirfd);
    auto seen = expected_by_key.find(parsed[i].key());
    auto removed = remove_entry(Entry{folder.root(), dirfd, parsed[i]}, seen == expected_by_key.end() ? nullptr : seen->second);
    if (!removed.ok()) return fail(removed.error());
    if (!removed.value()) changed->paths.push_back(paths[i]);
  }
  return Done{};
}

// Adds the readable ".md" files directly inside one of the two folders to files and the ones that
// exist but cannot be read to unreadable.
Result<Done> read_folder_files(JournalFolder& folder, const char* name, FileMap& files, FileMap& unreadable) {
  const int dirfd = folder.folder(name, false);
  // Missing, or something else than a folder: no journal files in it.
  if (dirfd == -ENOENT || dirfd == -ENOTDIR) return Done{};
  if (dirfd < 0) return folder_failure(name, -dirfd);
  Dir dir(::fdopendir(::dup(dirfd)));
  if (!dir) return io_failure(errno);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return io_failure(errno);
      return Done{};
    }
    const std::string entry_name = entry->d_name;
    if (!journal_file_name(entry_name)) continue;
    const std::string key = std::string(name) + "/" + entry_name;
    // Most entries are plain files: read relative to the listing, with no path looked up again.
    auto read = entry->d_type == DT_REG ? read_listed_file(folder.root(), dirfd, name, entry->d_name) : read_journal_file(folder.root(), key);
    if (read.found == Found::text) {
      files.insert_or_assign(key, std::move(read.text));
    } else if (read.found == Found::unreadable) {
      unreadable.insert_or_assign(key, std::move(read.text));
    }
  }
}

// The sidecar's conflict copies at the root; a root that cannot be listed still has its sidecar
// and subfolders read.
void read_sidecar_copies(const JournalFolder& folder, Tree& tree) {
  const int listing = ::dup(folder.root());
  Dir dir(listing >= 0 ? ::fdopendir(listing) : nullptr);
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!sidecar_copy_name(name)) continue;
    auto read = read_journal_file(folder.root(), name);
    if (read.found == Found::text) tree.files.insert_or_assign(name, std::move(read.text));
    if (read.found == Found::unreadable) tree.unreadable.insert_or_assign(name, std::move(read.text));
  }
}

// Whether a root that cannot be opened as a folder is missing: nothing there that can be looked at.
bool root_missing(const std::string& root) {
  struct stat st {};
  return ::stat(root.c_str(), &st) != 0;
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
  return write_at(dir.get(), name, text);
}

Result<bool> replace_if_unchanged(const std::string& root, const std::string& relative, const std::string& text,
                                  const std::optional<std::string>& expected, const ReplaceHook& hook) {
  if (!usable_root(root)) return fail(INVALID_JOURNAL_PATH);
  auto path = parse_journal_path(relative);
  if (!path.ok()) return fail(path.error());
  if (!expected) {
    if (auto made = create_root(root); !made.ok()) return fail(made.error());
  }
  JournalFolder folder = JournalFolder::open(root);
  // No folder, so no file: not what the page saw.
  if (!folder && expected && (folder.error() == ENOENT || folder.error() == ENOTDIR)) return false;
  if (!folder) return io_failure(folder.error());
  const int dirfd = folder.folder(path.value().folder, !expected);
  if (dirfd < 0 && expected && (dirfd == -ENOENT || dirfd == -ENOTDIR)) return false;
  if (dirfd < 0) return folder_failure(path.value().folder, -dirfd);
  return replace_at(Entry{folder.root(), dirfd, path.value()}, text, expected, hook);
}

Result<fs::path> resolve_under(const fs::path& root, const std::string& relative) {
  auto path = parse_journal_path(relative);
  if (!path.ok()) return fail(path.error());
  return path.value().folder.empty() ? root / path.value().name : root / path.value().folder / path.value().name;
}

Result<Tree> read_tree(const std::string& root_text) {
  if (!usable_root(root_text)) return Tree{{}, true, {}};
  JournalFolder folder = JournalFolder::open(root_text);
  if (!folder) {
    if (root_missing(root_text)) return Tree{{}, true, {}};
    // A root that is a plain file holds no journal files, readable or not.
    if (folder.error() == ENOTDIR) return Tree{};
    return io_failure(folder.error());
  }
  Tree tree;
  auto sidecar = read_journal_file(folder.root(), SIDECAR_NAME);
  if (sidecar.found == Found::text) tree.files.emplace(SIDECAR_NAME, std::move(sidecar.text));
  if (sidecar.found == Found::unreadable) tree.unreadable.emplace(SIDECAR_NAME, std::move(sidecar.text));
  read_sidecar_copies(folder, tree);
  for (const char* sub : {JOURNALS_DIR, NOTEBOOKS_DIR}) {
    if (auto r = read_folder_files(folder, sub, tree.files, tree.unreadable); !r.ok()) return fail(r.error());
  }
  return tree;
}

std::optional<TreePreview> read_preview(const std::string& root_text, std::string_view month_day, size_t min_days) {
  if (!usable_root(root_text)) return std::nullopt;
  if (month_day.size() != 6 || month_day[0] != '-' || month_day[3] != '-') return std::nullopt;
  JournalFolder folder = JournalFolder::open(root_text);
  if (!folder) return std::nullopt;
  const int days_fd = folder.folder(JOURNALS_DIR, false);
  if (days_fd < 0) return std::nullopt;
  Dir dir(::fdopendir(::dup(days_fd)));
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
    if (!keep(std::string(JOURNALS_DIR) + "/" + name, read_listed_file(folder.root(), days_fd, JOURNALS_DIR, name.c_str()))) return std::nullopt;
  }
  if (!keep(SIDECAR_NAME, read_journal_file(folder.root(), SIDECAR_NAME))) return std::nullopt;
  FileMap unreadable;
  if (auto r = read_folder_files(folder, NOTEBOOKS_DIR, preview.tree.files, unreadable); !r.ok() || !unreadable.empty()) {
    return std::nullopt;
  }
  return preview;
}

Result<FileSet> read_files(const std::string& root_text, const std::vector<std::string>& paths) {
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  std::vector<JournalPath> parsed;
  for (const auto& relative : paths) {
    auto path = parse_journal_path(relative);
    if (!path.ok()) return fail(path.error());
    parsed.push_back(std::move(path.value()));
  }
  FileSet set;
  JournalFolder folder = JournalFolder::open(root_text);
  for (size_t i = 0; i < parsed.size(); ++i) {
    const std::string& relative = paths[i];
    JournalRead read{Found::absent, {}};
    if (folder) {
      read = read_journal_file(folder.root(), parsed[i].key());
    } else if (!root_missing(root_text) && folder.error() != ENOTDIR) {
      read = unreadable_because(io_error_text(folder.error()));
    }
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
