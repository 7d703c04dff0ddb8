// The GTK/WebKit glue: the window, its page, the channel and the close path.
#pragma once

namespace tarnvale {

// Builds the application and runs its event loop; returns the process's exit status.
int run(int argc, char** argv);

}  // namespace tarnvale
