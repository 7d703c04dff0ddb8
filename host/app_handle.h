#pragma once

typedef struct _GtkWindow GtkWindow;

namespace tarnvale {

// What the dispatcher hands the commands that need the running application. The per-user folders
// come from the environment; the dialogs need the main window to be modal to (null in tests).
struct AppHandle {
  GtkWindow* window = nullptr;
};

}  // namespace tarnvale
