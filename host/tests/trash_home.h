// GLib reads HOME and XDG_DATA_HOME once per process: both point at a throwaway folder before
// anything asks, so that what the tests remove lands in a trash of their own.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarnvale::testing {

inline const std::filesystem::path TEST_HOME = [] {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnvale-test-home-XXXXXX").string();
  std::filesystem::path home = mkdtemp(pattern.data());
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(TEST_HOME, ec);
  });
  return home;
}();
inline const std::filesystem::path TRASH = TEST_HOME / "data/Trash";

}  // namespace tarnvale::testing
