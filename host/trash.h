// Removing a file by moving it to the desktop trash, so that what the app removes can be restored.
#pragma once

#include <filesystem>

#include "result.h"

namespace tarnvale {

enum class TrashOutcome { trashed, unsupported };

// Moves the entry at path (a link itself, not its target) to the freedesktop trash of its file
// system; unsupported when that file system has none. Any other failure is the I/O error text.
Result<TrashOutcome> move_to_trash(const std::filesystem::path& path);

}  // namespace tarnvale
