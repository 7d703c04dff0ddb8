// Saves the crash journal generation after generation through the host's own write_files,
// remove_files and save_settings, as the page's saves would, until it is killed. After each
// complete generation it appends the generation's number to a log and flushes the log to disk,
// so that whoever kills it knows what had been saved.
//
//   host_crash_writer ROOT LOG FIRST [LAST]      (settings go to $XDG_CONFIG_HOME)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crash_generations.h"
#include "journal_folder.h"
#include "settings.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ROOT LOG FIRST [LAST]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const long first = std::atol(argv[3]);
  const long last = argc > 4 ? std::atol(argv[4]) : -1;
  int log = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) {
    std::perror(argv[2]);
    return 2;
  }
  for (long g = first; last < 0 || g <= last; ++g) {
    auto changes = tarnvale::crash::changes_of(g);
    auto step = [&](const char* what, const auto& result) {
      if (result.ok()) return;
      std::fprintf(stderr, "generation %ld: %s failed: %s\n", g, what, result.error().c_str());
      std::exit(1);
    };
    step("write_files", tarnvale::write_files(root, changes.writes));
    step("remove_files", tarnvale::remove_files(root, changes.removes));
    step("save_settings", tarnvale::save_settings(tarnvale::AppHandle{}, tarnvale::crash::settings_data_dir(g)));
    // One write of a short line: a kill cannot leave half of it.
    const std::string line = std::to_string(g) + "\n";
    if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(log) != 0) {
      std::perror("log");
      return 1;
    }
  }
  return 0;
}
