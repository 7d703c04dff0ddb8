/*
 * Checks how the command line is divided between the program's own options and the words left for
 * GTK. Argument lists are turned into a fresh argv for each call, because parse_command_line
 * changes the argument count and what argv holds. The refusal of leftover words is tested on its
 * own, by giving unexpected_arguments an argv that has not been through the parser.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvale {
namespace {

using Action = CommandLine::Action;

// argv as main gets it, the program name first.
struct Argv {
  std::vector<std::string> words;
  // These point into the strings of words, so they are filled after the program name is inserted,
  // which may move the strings. Copying an Argv would leave the copy pointing into the original.
  std::vector<char*> pointers;
  explicit Argv(const std::vector<std::string>& args) : words(args) {
    words.insert(words.begin(), "tarnvale");
    for (auto& word : words) pointers.push_back(word.data());
    // The closing null that main's argv has too; it is not counted in argc, which comes from
    // words.
    pointers.push_back(nullptr);
  }
};

// Parses args; `left` receives what the parser leaves in argv.
CommandLine parse(const std::vector<std::string>& args, std::vector<std::string>* left = nullptr) {
  Argv argv(args);
  int argc = static_cast<int>(argv.words.size());
  char** pointers = argv.pointers.data();
  CommandLine line = parse_command_line(argc, pointers);
  // Copied into strings here because the pointers die with argv on return.
  if (left != nullptr) left->assign(pointers, pointers + argc);
  return line;
}

TEST(CommandLine, OwnOptionsAreTakenOutAndTheRestLeftForGtk) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool automation;
    std::vector<std::string> left;
  };
  // What is left must keep its order, as "--class" and its value "Journal" show. In the last case
  // --help wins over an unknown option before it, and --automation is taken out although the
  // result doesn't report it.
  const std::vector<Case> cases = {
      {{}, Action::run, false, {"tarnvale"}},
      {{"--automation"}, Action::run, true, {"tarnvale"}},
      {{"--display=:3", "--automation", "--class", "Journal"}, Action::run, true, {"tarnvale", "--display=:3", "--class", "Journal"}},
      {{"--bogus"}, Action::run, false, {"tarnvale", "--bogus"}},
      {{"--help"}, Action::print, false, {"tarnvale"}},
      {{"-h"}, Action::print, false, {"tarnvale"}},
      {{"--version"}, Action::print, false, {"tarnvale"}},
      {{"--automation", "--bogus", "--help"}, Action::print, false, {"tarnvale", "--bogus"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> left;
    const CommandLine line = parse(c.args, &left);
    // The cases share the same source lines, so a failure has to print its arguments to be traced.
    const std::string named = ::testing::PrintToString(c.args);
    EXPECT_EQ(line.action, c.action) << named;
    EXPECT_EQ(line.automation, c.automation) << named;
    EXPECT_EQ(left, c.left) << named;
  }
}

TEST(CommandLine, HelpAndVersionSayWhatTheyShould) {
  EXPECT_EQ(parse({"--help"}).text, help_text());
  EXPECT_EQ(parse({"-h"}).text, help_text());
  const std::string help = help_text();
  for (const char* part : {"Usage: tarnvale", "--version", "TARNVALE_GPU_COMPOSITING", "com.fenwold.tarnvale/settings.json",
                           "tarnvale(1)"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The option works but must stay out of the help text.
  EXPECT_EQ(help.find("--automation"), std::string::npos);
  EXPECT_EQ(parse({"--version"}).text, "Tarnvale 0.1.0\n");
}

TEST(CommandLine, WhatGtkLeavesIsRefusedWithAPointerToHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;  // empty: nothing to refuse
  };
  // A lone "-" counts as an argument, not an option, and after "--" even "--help" is one.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"--"}, ""},
      {{"--bogus"}, "tarnvale: unknown option '--bogus'"},
      {{"-x"}, "tarnvale: unknown option '-x'"},
      {{"notes.md"}, "tarnvale: unexpected argument 'notes.md'"},
      {{"-"}, "tarnvale: unexpected argument '-'"},
      {{"--", "--help"}, "tarnvale: unexpected argument '--help'"},
  };
  for (const Case& c : cases) {
    Argv argv(c.args);
    const CommandLine line = unexpected_arguments(static_cast<int>(argv.words.size()), argv.pointers.data());
    const std::string named = ::testing::PrintToString(c.args);
    if (c.problem.empty()) {
      EXPECT_EQ(line.action, Action::run) << named;
    } else {
      EXPECT_EQ(line.action, Action::fail) << named;
      EXPECT_EQ(line.text, c.problem + "\nTry 'tarnvale --help' for more information.\n") << named;
    }
  }
}

}  // namespace
}  // namespace tarnvale
