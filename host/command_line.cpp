/*
 * Turns argv into a CommandLine in two passes, with GTK's own option parsing expected between
 * them. The first pass lets GLib take out the switches it is told about and answers help and
 * version with ready text; the second refuses the first thing still left. Neither prints nor
 * exits: the action and text are handed back for the caller to carry out.
 */
#include "command_line.h"

#include <glib.h>

#include "config.h"

namespace tarnvale {
namespace {

CommandLine usage_error(const std::string& problem) {
  return {CommandLine::Action::fail, false, "tarnvale: " + problem + "\nTry 'tarnvale --help' for more information.\n"};
}

}  // namespace

std::string help_text() {
  // The default member values already hold the name, description and identifier, so no
  // build_config call is needed this early.
  const AppConfig config;
  return "Usage: tarnvale [OPTION...]\n" + config.description +
         ": one free-text page per calendar day.\n"
         "A line that starts with /keyword files what follows into that keyword's\n"
         "notebook. The journal is a folder of markdown files, saved as you type.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  --version      show the version and exit\n"
         "GTK's own options, such as --display=DISPLAY, are accepted too.\n"
         "\n"
         "Files:\n"
         "  ~/Documents/Tarnvale\n"
         "      the journal folder, unless another one was chosen (the documents folder\n"
         "      is XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs)\n"
         "  ~/.config/" + config.identifier + "/settings.json\n"
         "      the settings: which journal folder is open\n"
         "\n"
         "Environment:\n"
         "  TARNVALE_GPU_COMPOSITING=1   paint the page through WebKit's GPU compositor\n"
         "  XDG_CONFIG_HOME              the settings' folder instead of ~/.config\n"
         "\n"
         "Only one Tarnvale runs at a time: starting it again shows the open window.\n"
         "See tarnvale(1) for more.\n";
}

std::string version_text() {
  const AppConfig config;
  return config.product_name + " " + config.version + "\n";
}

CommandLine parse_command_line(int& argc, char**& argv) {
  // GLib writes a whole gboolean, which is an int, through each pointer, so these cannot be bool.
  gboolean help = FALSE;
  gboolean version = FALSE;
  gboolean automation = FALSE;
  GOptionEntry entries[] = {
      {"help", 'h', G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &help, nullptr, nullptr},
      {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &version, nullptr, nullptr},
      {"automation", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, &automation, nullptr, nullptr},
      {nullptr, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  GOptionContext* context = g_option_context_new(nullptr);
  // GLib's own --help would print its text and exit from inside the parser.
  g_option_context_set_help_enabled(context, FALSE);
  // Without this, GTK's --display would end the parse with an error here.
  g_option_context_set_ignore_unknown_options(context, TRUE);
  g_option_context_add_main_entries(context, entries, nullptr);
  GError* error = nullptr;
  const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
  g_option_context_free(context);
  if (!parsed) {
    CommandLine failed = usage_error(error->message);
    g_error_free(error);
    return failed;
  }
  // Help wins when both switches are given.
  if (help) return {CommandLine::Action::print, false, help_text()};
  if (version) return {CommandLine::Action::print, false, version_text()};
  return {CommandLine::Action::run, automation == TRUE, ""};
}

CommandLine unexpected_arguments(int argc, char** argv) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Only the first "--" is skipped; after it, "--foo" is reported as an unexpected argument
    // rather than an unknown option.
    if (argument == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    // A lone "-" is too short to be an option and gets the argument message below.
    if (!options_ended && argument.size() > 1 && argument[0] == '-') return usage_error("unknown option '" + argument + "'");
    return usage_error("unexpected argument '" + argument + "'");
  }
  // A default CommandLine says run with automation false, so the flag from the first pass has to
  // be kept by the caller.
  return {};
}

}  // namespace tarnvale
