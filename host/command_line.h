// The app's own command line, read before GTK, the application id or the instance lock are
// touched: asking for help or the version opens no window and takes no lock.
#pragma once

#include <string>

namespace tarnvale {

struct CommandLine {
  // run: go on starting; print: write text to standard output and end with status 0;
  // fail: write text to standard error and end with status 2.
  enum class Action { run, print, fail };
  Action action = Action::run;
  // Started by WebKitWebDriver (not listed in the help: not something a user asks for).
  bool automation = false;
  std::string text;
};

// Takes the app's own options out of argv; what it does not know stays there for GTK, whose own
// options (--display and the like) are read by gtk_parse_args, and then for unexpected_arguments.
CommandLine parse_command_line(int& argc, char**& argv);

// After GTK has taken its options: anything left over is refused.
CommandLine unexpected_arguments(int argc, char** argv);

std::string help_text();
std::string version_text();

}  // namespace tarnvale
