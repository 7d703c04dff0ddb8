/*
 * Keeps mutex-guarded sets of exact path texts and answers whether a folder or file may be used.
 * The check functions turn those answers into Done or a fixed error, and a missing Grants refuses
 * every check. Folder checks can also fall back on the settings and the default folder, while file
 * checks rest on recorded picks alone.
 */
#include "grants.h"

#include "settings.h"

namespace tarnvale {

void Grants::allow_folder(const std::string& path) {
  std::lock_guard lock(mutex_);
  folders_.insert(path);
}

void Grants::chose_file_to_open(const std::string& path) {
  std::lock_guard lock(mutex_);
  to_open_.insert(path);
}

void Grants::chose_file_to_save(const std::string& path) {
  std::lock_guard lock(mutex_);
  to_save_.insert(path);
}

void Grants::watching(const std::string& root) {
  std::lock_guard lock(mutex_);
  watched_ = root;
}

bool Grants::folder_allowed(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return folders_.count(path) != 0;
}

bool Grants::may_read(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return to_open_.count(path) != 0;
}

bool Grants::may_write(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return to_save_.count(path) != 0;
}

// Returns a copy made under the lock, so a later watching() cannot change the text a caller holds.
std::string Grants::watched() const {
  std::lock_guard lock(mutex_);
  return watched_;
}

namespace {

// Settings that cannot be read remember no folder; the default one is still the journal's.
std::optional<std::string> remembered_folder(const AppHandle& app) {
  auto settings = load_settings(app);
  return settings.ok() ? settings.value().dataDir : std::nullopt;
}

bool is_default_folder(const AppHandle& app, const std::string& root) {
  // A default folder that cannot be determined matches no root, so the check refuses.
  auto fallback = default_data_dir(app);
  return fallback.ok() && fallback.value() == root;
}

}  // namespace

Result<Done> check_journal_folder(const AppHandle& app, const std::string& root) {
  if (app.grants == nullptr) return fail(NOT_THE_JOURNAL_FOLDER);
  if (app.grants->folder_allowed(root)) return Done{};
  // An empty optional differs from every string, so with nothing remembered the default folder
  // alone decides.
  if (remembered_folder(app) != root && !is_default_folder(app, root)) return fail(NOT_THE_JOURNAL_FOLDER);
  // Recorded so that later checks of this root pass at once, even after the settings name another
  // folder.
  app.grants->allow_folder(root);
  return Done{};
}

Result<Done> check_file_to_read(const AppHandle& app, const std::string& path) {
  if (app.grants == nullptr || !app.grants->may_read(path)) return fail(NOT_A_CHOSEN_FILE);
  return Done{};
}

Result<Done> check_file_to_write(const AppHandle& app, const std::string& path) {
  if (app.grants == nullptr || !app.grants->may_write(path)) return fail(NOT_A_CHOSEN_FILE);
  return Done{};
}

Result<std::string> current_journal_folder(const AppHandle& app) {
  if (app.grants != nullptr) {
    if (std::string root = app.grants->watched(); !root.empty()) return root;
  }
  if (auto remembered = remembered_folder(app)) return *remembered;
  return default_data_dir(app);
}

}  // namespace tarnvale
