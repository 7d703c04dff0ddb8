// The command table: dispatch by exact name, arguments checked before anything runs.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app_handle.h"
#include "journal_folder.h"

namespace tarnvale {

// One answer on the channel: ok with a value, or not ok with the error string. `json` is the
// compact JSON text of either, ready to send.
struct Reply {
  bool ok = false;
  std::string json = "null";
};

// A failed answer carrying one plain error string.
Reply failure_reply(const std::string& message);


// Where a command must run: dialogs need the GTK main thread, everything else may run off it.
enum class Thread { main, worker };

struct CommandInfo {
  std::string_view name;
  Thread thread;
};

// The entry for an exact, case-sensitive command name, or nullptr.
const CommandInfo* find_command(std::string_view name);

// Runs the named command to completion on the calling thread; nullopt when no command has that name.
std::optional<Reply> dispatch(std::string_view name, const nlohmann::json& args, const AppHandle& app);

// read_tree as both doors answer it: only in the journal folder (check_journal_folder).
Result<Tree> read_journal_tree(const AppHandle& app, const std::string& root);

// The compact JSON text of the envelope the page's core module unwraps.
std::string encode_reply(const Reply& reply);

}  // namespace tarnvale
