#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "settings.h"

namespace tarnvale {

InstanceLock take_instance_lock(const AppHandle& app) {
  auto settings = settings_path(app);
  if (!settings.ok()) return {};
  const auto path = settings.value().parent_path() / "instance.lock";
  // Close-on-exec: a child the app starts (the opener) must not hold the lock after the app ends.
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return {};
  int r;
  do {
    r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return InstanceLock{InstanceLock::State::held, std::move(fd)};
  return InstanceLock{errno == EWOULDBLOCK ? InstanceLock::State::busy : InstanceLock::State::unavailable, Fd()};
}

}  // namespace tarnvale
