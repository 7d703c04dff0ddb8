// The person's preferences, in their own file beside settings.json (which keeps its one field), so
// the host knows them before the page's first frame: for now the text size.
#pragma once

#include <filesystem>

#include "app_handle.h"
#include "result.h"

namespace tarnvale {

inline constexpr const char* PREFERENCES_FILE_NAME = "preferences.json";
// The text sizes Ctrl+plus and Ctrl+minus step through, as zoom factors of the page.
inline constexpr double TEXT_SIZES[] = {0.7, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};

struct Preferences {
  double text_size = 1.0;
};

Result<std::filesystem::path> preferences_path(const AppHandle& app);
// The preferences as stored; the defaults where the file is missing, damaged or holds a value out of range.
Preferences load_preferences(const AppHandle& app);
// Stores the text size, keeping every other field of the file; a file that is not a JSON object is
// left as it is and the failure returned.
Result<Done> save_text_size(const AppHandle& app, double size);
// The next size up (direction 1) or down (-1) from `current`, or the default (0); the ends stay put.
double next_text_size(double current, int direction);

}  // namespace tarnvale
