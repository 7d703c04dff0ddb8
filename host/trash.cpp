#include "trash.h"

#include <gio/gio.h>

#include <cerrno>

#include "io_error.h"

namespace tarnvale {
namespace {

// GIO keeps only its own code of the system error; the usual ones map back to their errno, so
// the page sees the same texts as from every other command.
int errno_of(const GError* error) {
  if (error->domain != G_IO_ERROR) return 0;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_EXISTS: return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY: return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY: return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
    case G_IO_ERROR_TOO_MANY_LINKS: return ELOOP;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_INVALID_ARGUMENT: return EINVAL;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_READ_ONLY: return EROFS;
    case G_IO_ERROR_BUSY: return EBUSY;
    case G_IO_ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return 0;
  }
}

}  // namespace

Result<TrashOutcome> move_to_trash(const std::filesystem::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GError) error = nullptr;
  if (g_file_trash(file, nullptr, &error)) return TrashOutcome::trashed;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) return TrashOutcome::unsupported;
  const int err = errno_of(error);
  return fail(err != 0 ? io_error_text(err) : std::string(error->message));
}

}  // namespace tarnvale
