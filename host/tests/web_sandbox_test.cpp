/*
 * Runs the probe against small shell scripts, so that each outcome can be forced without
 * bubblewrap installed. Each refusal changes one thing from the pair that succeeds, and the reason
 * must name that cause. The last test uses the default paths and accepts either answer.
 */
#include "web_sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_dir.h"

using namespace tarnvale;
using tarnvale::testing::TempDir;

namespace {

// A stand-in for bwrap: a script that ends with `status`, whatever it is asked.
std::string program(const TempDir& dir, const std::string& name, int status, const std::string& says = "") {
  const std::string path = (dir.path() / name).string();
  // The temporary stream closes at the end of the statement, before the script is run; Linux
  // refuses to execute a file still open for writing. The message sits in single quotes, so it
  // must not contain one.
  std::ofstream(path) << "#!/bin/sh\n" << (says.empty() ? "" : "echo '" + says + "' >&2\n") << "exit " << status << "\n";
  EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
  return path;
}

}  // namespace

TEST(WebSandbox, OnlyWhereBothProgramsExistAndBubblewrapRuns) {
  TempDir dir;
  const std::string runs = program(dir, "bwrap-runs", 0);
  const std::string fails = program(dir, "bwrap-fails", 1, "bwrap: No permissions to create a new namespace");
  const std::string proxy = program(dir, "xdg-dbus-proxy", 0);
  const std::string absent = (dir.path() / "absent").string();

  EXPECT_TRUE(probe_web_sandbox(runs.c_str(), proxy.c_str()).available);

  const auto missing = probe_web_sandbox(absent.c_str(), proxy.c_str());
  EXPECT_FALSE(missing.available);
  EXPECT_NE(missing.reason.find("bubblewrap"), std::string::npos) << missing.reason;

  const auto no_proxy = probe_web_sandbox(runs.c_str(), absent.c_str());
  EXPECT_FALSE(no_proxy.available);
  EXPECT_NE(no_proxy.reason.find("xdg-dbus-proxy"), std::string::npos) << no_proxy.reason;

  const auto refused = probe_web_sandbox(fails.c_str(), proxy.c_str());
  EXPECT_FALSE(refused.available);
  EXPECT_NE(refused.reason.find("No permissions to create a new namespace"), std::string::npos) << refused.reason;
}

// The real bubblewrap, where it is installed: whatever it answers, a reason goes with a refusal.
TEST(WebSandbox, TheSystemsAnswerCarriesAReason) {
  const auto probe = probe_web_sandbox();
  // Both sides are true or both false: available with no reason, or refused with one.
  EXPECT_EQ(probe.available, probe.reason.empty()) << probe.reason;
}
