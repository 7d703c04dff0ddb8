// Owners of the system's handles that are not GLib objects (GLib's own are held with g_autoptr and
// g_autofree): each is closed once, by its owner, on every path out.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace tarnvale {

// A file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // The descriptor now belongs to the caller.
  int release() { return std::exchange(fd_, -1); }
  // close() reports write-back failures on some file systems: keep its answer.
  int close() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

 private:
  int fd_ = -1;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A folder being listed (null when it could not be opened).
using Dir = std::unique_ptr<DIR, DirCloser>;

inline Dir open_dir(const char* path) { return Dir(::opendir(path)); }

}  // namespace tarnvale
