#include "io_error.h"

#include <cstring>

namespace tarnvale {

std::string io_error_text(int err) {
  char buf[256];
  // GNU strerror_r may return a static string rather than fill buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

}  // namespace tarnvale
