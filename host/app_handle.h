#pragma once

typedef struct _GtkWindow GtkWindow;

namespace tarnvale {

class FolderWatch;

// What the dispatcher hands the commands that need the running application. The per-user folders
// come from the environment; the dialogs need the main window to be modal to (null in tests), and
// watching the folder needs the app's watcher, which reports to the page (null where nothing listens).
struct AppHandle {
  GtkWindow* window = nullptr;
  FolderWatch* folder_watch = nullptr;
};

}  // namespace tarnvale
