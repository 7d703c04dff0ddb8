// The remembered journal folder and the default one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app_handle.h"
#include "config.h"
#include "result.h"

namespace tarnvale {

inline constexpr const char* UNKNOWN_PATH = "unknown path";

struct Settings {
  std::optional<std::string> dataDir;
};

// $XDG_CONFIG_HOME/com.fenwold.tarnvale/settings.json (else ~/.config/...); creates the folder.
Result<std::filesystem::path> settings_path(const AppHandle& app);
Result<Settings> load_settings(const AppHandle& app);
Result<Done> save_settings(const AppHandle& app, const std::string& dataDir);
// "Tarnvale" in the XDG documents folder (else ~/Documents); creates nothing.
Result<std::string> default_data_dir(const AppHandle& app);

// The exact file layout: "{\n  \"dataDir\": <json string>\n}" with the fixed escapes.
std::string encode_settings_file(const std::string& dataDir);
// Parses settings file text; fails with the JSON reader's text (with line and column).
Result<Settings> parse_settings_file(const std::string& text);

}  // namespace tarnvale
