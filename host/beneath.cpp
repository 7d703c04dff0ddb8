#include "beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "io_error.h"
#include "owned.h"

namespace tarnvale {
namespace {

std::atomic<bool> walk_forced{false};

long call_openat2(int dirfd, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags) | O_CLOEXEC;
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
}

// Kernels before 5.6 lack the call; some container filters answer EPERM for calls they do not know.
bool kernel_confines() {
  static const bool available = [] {
    const long fd = call_openat2(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
    if (fd >= 0) ::close(static_cast<int>(fd));
    return fd >= 0 || (errno != ENOSYS && errno != EPERM);
  }();
  return available;
}

bool is_link_at(int dirfd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// One component at a time, each opened without following a link.
int walk(int dirfd, const std::string& relative, int flags, mode_t mode) {
  Fd held;
  int at = dirfd;
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find('/', start);
    const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return -EXDEV;
    const bool last = slash == std::string::npos;
    const int part_flags = last ? flags | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(at, part.c_str(), part_flags, mode);
    if (fd < 0) {
      const int err = errno;
      return is_link_at(at, part) ? -ELOOP : -err;
    }
    Fd opened(fd);
    if (last) {
      // O_PATH with O_NOFOLLOW opens a link itself instead of refusing it.
      struct stat st {};
      if ((flags & O_PATH) != 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) return -ELOOP;
      return opened.release();
    }
    held = std::move(opened);
    at = held.get();
    start = slash + 1;
  }
}

}  // namespace

int open_beneath(int dirfd, const std::string& relative, int flags, mode_t mode) {
  if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos) return -EINVAL;
  if (walk_forced.load() || !kernel_confines()) return walk(dirfd, relative, flags, mode);
  for (;;) {
    const long fd = call_openat2(dirfd, relative.c_str(), flags, mode);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename elsewhere in the file system raced the lookup; it is safe to ask again.
    if (errno != EINTR && errno != EAGAIN) return -errno;
  }
}

std::string beneath_error_text(int err) {
  if (err == EXDEV) return LINK_OUTSIDE;
  if (err == ELOOP && !confined_lookups()) return LINK_NOT_FOLLOWED;
  return io_error_text(err);
}

bool confined_lookups() { return !walk_forced.load() && kernel_confines(); }

namespace testing {
void force_component_walk(bool on) { walk_forced.store(on); }
}  // namespace testing

}  // namespace tarnvale
