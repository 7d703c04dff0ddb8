/*
 * Loads and saves the text size in a JSON object beside the settings file, and steps it through a
 * fixed list. Loading falls back to the default at every failure, while saving reads the whole
 * object first, sets one field and replaces the file atomically. Nothing is cached here, so each
 * load or save reads the file again.
 */
#include "preferences.h"

#include <sys/stat.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "journal_folder.h"
#include "settings.h"

namespace tarnvale {
namespace {

constexpr const char* TEXT_SIZE_FIELD = "textSize";

bool usable_size(double size) { return std::isfinite(size) && size >= TEXT_SIZES[0] - 1e-9 && size <= TEXT_SIZES[std::size(TEXT_SIZES) - 1] + 1e-9; }

// The file's object; an empty one where there is no file; nullopt where it holds something else.
std::optional<nlohmann::json> stored(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nlohmann::json::object();
  auto text = read_utf8_file(path);
  if (!text.ok()) return std::nullopt;
  // With exceptions off, a syntax error gives a discarded value, which is no object, so damaged
  // text and valid JSON such as [] both end as nullopt.
  auto value = nlohmann::json::parse(text.value(), nullptr, false);
  if (!value.is_object()) return std::nullopt;
  return value;
}

}  // namespace

Result<std::filesystem::path> preferences_path(const AppHandle& app) {
  auto settings = settings_path(app);
  if (!settings.ok()) return fail(settings.error());
  return settings.value().parent_path() / PREFERENCES_FILE_NAME;
}

Preferences load_preferences(const AppHandle& app) {
  Preferences preferences;
  auto path = preferences_path(app);
  if (!path.ok()) return preferences;
  auto value = stored(path.value());
  if (!value) return preferences;
  auto size = value->find(TEXT_SIZE_FIELD);
  // The type check must come first, since get<double> throws on a string.
  if (size != value->end() && size->is_number() && usable_size(size->get<double>())) preferences.text_size = size->get<double>();
  return preferences;
}

Result<Done> save_text_size(const AppHandle& app, double size) {
  auto path = preferences_path(app);
  if (!path.ok()) return fail(path.error());
  auto value = stored(path.value());
  if (!value) return fail("The preferences file is damaged; it is left as it is.");
  (*value)[TEXT_SIZE_FIELD] = size;
  return atomic_write(path.value(), value->dump(2) + "\n");
}

double next_text_size(double current, int direction) {
  if (direction == 0) return 1.0;
  if (direction > 0) {
    for (double size : TEXT_SIZES) {
      // The margin keeps rounding from returning the current step again: 1.1 goes up to 1.25, and
      // an in-between 1.3 to 1.5.
      if (size > current + 1e-9) return size;
    }
    return TEXT_SIZES[std::size(TEXT_SIZES) - 1];
  }
  for (auto it = std::rbegin(TEXT_SIZES); it != std::rend(TEXT_SIZES); ++it) {
    if (*it < current - 1e-9) return *it;
  }
  return TEXT_SIZES[0];
}

}  // namespace tarnvale
