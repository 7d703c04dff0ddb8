/*
 * Takes the instance lock several times within one process, under a temporary config folder, and
 * checks the state each attempt returns.
 */
#include "instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "settings_test_env.h"

namespace tarnvale {
namespace {

using test_env::ScopedEnv;
using test_env::TempDir;

TEST(InstanceLock, OnlyOneHolderAtATimeAndFreedWithItsHolder) {
  TempDir tmp;
  ScopedEnv config("XDG_CONFIG_HOME", tmp.path().string());
  InstanceLock first = take_instance_lock(AppHandle{});
  ASSERT_EQ(first.state, InstanceLock::State::held);
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "com.fenwold.tarnvale/instance.lock"));

  InstanceLock second = take_instance_lock(AppHandle{});
  EXPECT_EQ(second.state, InstanceLock::State::busy);
  EXPECT_FALSE(second.fd);

  first = InstanceLock{};  // the lock goes with its holder
  InstanceLock third = take_instance_lock(AppHandle{});
  EXPECT_EQ(third.state, InstanceLock::State::held);

  // Makes the lock file itself the config folder: a regular file cannot contain a directory, so no
  // lock file can be opened there, not even by root.
  ScopedEnv unusable("XDG_CONFIG_HOME", (tmp.path() / "com.fenwold.tarnvale/instance.lock").string());
  EXPECT_EQ(take_instance_lock(AppHandle{}).state, InstanceLock::State::unavailable);
}

}  // namespace
}  // namespace tarnvale
