#include "single_files.h"

#include <cerrno>

#include "io_error.h"
#include "journal_folder.h"

namespace tarnvale {

namespace {

// The system would cut such a path at the NUL and act on another file than the one named.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  if (has_nul(path)) return fail(io_error_text(EINVAL));
  return read_utf8_file(path);
}

Result<Done> write_text_file(const std::string& path, const std::string& contents) {
  if (has_nul(path)) return fail(io_error_text(EINVAL));
  return atomic_write(path, contents);
}

}  // namespace tarnvale
