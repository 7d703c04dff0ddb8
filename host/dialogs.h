// Native file choosers, modal to the main window; a cancel answers none.
#pragma once

#include <optional>
#include <string>

#include "app_handle.h"
#include "result.h"

namespace tarnvale {

inline constexpr const char* URL_NOT_A_PATH = "URL is not a valid path";

// A chosen location (a path, or a URL) as path text; file URLs with an empty or "localhost" host.
Result<std::string> path_to_string(const std::string& location);

// Must run on the GTK main thread; they block in a nested main loop until the dialog closes.
Result<std::optional<std::string>> pick_folder(const AppHandle& app);
Result<std::optional<std::string>> pick_open_file(const AppHandle& app);
Result<std::optional<std::string>> pick_save_file(const AppHandle& app, const std::string& defaultName);

}  // namespace tarnvale
