#pragma once

typedef struct _GtkWindow GtkWindow;

namespace tarnvale {

class FolderWatch;
class Grants;

// What the dispatcher hands the commands that need the running application. The per-user folders
// come from the environment; the dialogs need the main window to be modal to (null in tests), and
// watching the folder needs the app's watcher, which reports to the page (null where nothing listens).
// The grants hold what the person chose this session; without them every path the page names is refused.
struct AppHandle {
  GtkWindow* window = nullptr;
  FolderWatch* folder_watch = nullptr;
  Grants* grants = nullptr;
};

}  // namespace tarnvale
