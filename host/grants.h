// The places the page may name to the host: the journal folder, and the files and folders the
// person chose in the host's own dialogs this session. Script in the page is trusted with no
// path it made up, so a path that reached it some other way opens nothing.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "app_handle.h"
#include "result.h"

namespace tarnvale {

inline constexpr const char* NOT_THE_JOURNAL_FOLDER = "This folder is not the journal folder.";
inline constexpr const char* NOT_A_CHOSEN_FILE = "This file was not chosen in a file dialog.";

// Paths compare as the exact text the dialog answered, so no spelling of another path
// ("/a/journal/../.ssh", a link's own name) passes for a chosen one. Thread-safe: the dialogs
// answer on the main thread, the file commands run on a worker.
class Grants {
 public:
  // A folder the person chose in the folder dialog, or found to be the journal's. With the two
  // below, what a dialog answered is recorded here (and a test records a pick in its place).
  void allow_folder(const std::string& path);
  void chose_file_to_open(const std::string& path);
  void chose_file_to_save(const std::string& path);
  // The folder the page has open, as it last asked to watch it; "" for none.
  void watching(const std::string& root);

  bool folder_allowed(const std::string& path) const;
  bool may_read(const std::string& path) const;
  bool may_write(const std::string& path) const;
  std::string watched() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> folders_;
  std::set<std::string> to_open_;
  std::set<std::string> to_save_;
  std::string watched_;
};

// Done where root is the journal folder: the remembered one (the settings as they are now), the
// default one, or one allowed earlier this session (chosen, or the journal's before a change of
// folder, so that a save still on its way there is not refused half-way).
Result<Done> check_journal_folder(const AppHandle& app, const std::string& root);
// Done where the path was chosen in the open dialog (to read) or the save dialog (to write).
Result<Done> check_file_to_read(const AppHandle& app, const std::string& path);
Result<Done> check_file_to_write(const AppHandle& app, const std::string& path);

// The folder the page has open, else the remembered one, else the default one.
Result<std::string> current_journal_folder(const AppHandle& app);

}  // namespace tarnvale
