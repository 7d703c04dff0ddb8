#include "journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "io_error.h"
#include "utf8.h"

namespace fs = std::filesystem;

namespace tarnvale {
namespace {

constexpr const char* JOURNALS_DIR = "journals";
constexpr const char* NOTEBOOKS_DIR = "notebooks";
constexpr const char* MD_SUFFIX = ".md";
constexpr const char* TMP_SUFFIX = ".tmp";

Failure io_failure(int err) { return fail(io_error_text(err)); }

bool regular_file_at(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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

void fsync_folder(const fs::path& folder) {
  // Best effort: the rename is already done; a folder that cannot be flushed is still consistent.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A relative root would resolve against the host's working folder, and a NUL would cut the path
// short at the system boundary: either way the command would act on another folder.
bool usable_root(const std::string& root) {
  return !root.empty() && root.front() == '/' && root.find('\0') == std::string::npos;
}

}  // namespace

Result<std::string> read_utf8_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io_failure(errno);
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return io_failure(err);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(text)) return io_failure(EILSEQ);
  return text;
}

Result<Done> atomic_write(const fs::path& target, const std::string& text) {
  const fs::path folder = target.parent_path();
  if (auto made = create_folders(folder); !made.ok()) return made;

  // A name that is not valid UTF-8 still gets a temporary name derived from it.
  const std::string name = target.filename().string();
  gchar* valid = g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size()));
  const fs::path tmp = folder / (std::string(valid) + TMP_SUFFIX);
  g_free(valid);

  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return io_failure(errno);
  if (auto written = write_all(fd, text); !written.ok()) {
    ::close(fd);
    return written;
  }
  // Without this a crash after the rename can leave the target empty on many file systems.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return io_failure(err);
  }
  if (::close(fd) != 0) return io_failure(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return io_failure(errno);
  fsync_folder(folder);
  return Done{};
}

Result<fs::path> resolve_under(const fs::path& root, const std::string& relative) {
  std::string candidate = relative;
  for (char& c : candidate) {
    if (c == '\\') c = '/';
  }
  const auto slashes = std::count(candidate.begin(), candidate.end(), '/');
  const bool accepted = candidate == SIDECAR_NAME ||
                        (candidate.starts_with("journals/") && slashes == 1) ||
                        (candidate.starts_with("notebooks/") && slashes == 1);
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

Result<Done> read_dir_files(const fs::path& folder, const std::string& prefix, FileMap& map) {
  if (!folder_at(folder)) return Done{};
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return io_failure(errno);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int err = errno;
      ::closedir(dir);
      if (err != 0) return io_failure(err);
      return Done{};
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name.size() < 3 || !name.ends_with(MD_SUFFIX)) continue;
    if (!is_valid_utf8(name)) continue;
    const fs::path path = folder / name;
    if (!regular_file_at(path)) continue;
    auto text = read_utf8_file(path);
    if (!text.ok()) continue;
    map.insert_or_assign(prefix + "/" + name, std::move(text.value()));
  }
}

Result<Tree> read_tree(const std::string& root_text) {
  const fs::path root = root_text;
  struct stat st {};
  if (!usable_root(root_text) || ::stat(root.c_str(), &st) != 0) return Tree{{}, true};

  Tree tree;
  const fs::path sidecar = root / SIDECAR_NAME;
  if (regular_file_at(sidecar)) {
    if (auto text = read_utf8_file(sidecar); text.ok()) tree.files.emplace(SIDECAR_NAME, std::move(text.value()));
  }
  if (auto r = read_dir_files(root / JOURNALS_DIR, JOURNALS_DIR, tree.files); !r.ok()) return fail(r.error());
  if (auto r = read_dir_files(root / NOTEBOOKS_DIR, NOTEBOOKS_DIR, tree.files); !r.ok()) return fail(r.error());
  return tree;
}

Result<Done> write_files(const std::string& root_text, const std::vector<std::pair<std::string, std::string>>& files) {
  const fs::path root = root_text;
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  if (auto made = create_folders(root); !made.ok()) return made;

  const std::string* sidecar_text = nullptr;
  for (const auto& [key, text] : files) {
    if (key == SIDECAR_NAME) {
      sidecar_text = &text;
      continue;
    }
    auto target = resolve_under(root, key);
    if (!target.ok()) return fail(target.error());
    if (auto w = atomic_write(target.value(), text); !w.ok()) return w;
  }
  if (sidecar_text != nullptr) {
    if (auto w = atomic_write(root / SIDECAR_NAME, *sidecar_text); !w.ok()) return w;
  }
  return Done{};
}

Result<Done> remove_files(const std::string& root_text, const std::vector<std::string>& paths) {
  const fs::path root = root_text;
  if (!usable_root(root_text)) return fail(INVALID_JOURNAL_PATH);
  for (const auto& relative : paths) {
    auto target = resolve_under(root, relative);
    if (!target.ok()) return fail(target.error());
    struct stat st {};
    if (::stat(target.value().c_str(), &st) != 0) continue;
    if (::unlink(target.value().c_str()) != 0) return io_failure(errno);
  }
  return Done{};
}

}  // namespace tarnvale
