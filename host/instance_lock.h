// One app per machine and user: where no session bus makes the application unique, a lock file in
// the settings folder keeps a second instance from becoming a second writer of the same folder.
#pragma once

#include "app_handle.h"
#include "owned.h"

namespace tarnvale {

struct InstanceLock {
  // unavailable: the settings folder cannot be made or the lock file opened; the app runs unguarded.
  enum class State { held, busy, unavailable };
  State state = State::unavailable;
  // Open while held; the lock goes with it.
  Fd fd;
};

// $XDG_CONFIG_HOME/com.fenwold.tarnvale/instance.lock (else ~/.config/...), locked without waiting.
InstanceLock take_instance_lock(const AppHandle& app);

}  // namespace tarnvale
