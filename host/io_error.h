#pragma once

#include <string>

namespace tarnvale {

// The system's description followed by the code: "No such file or directory (os error 2)".
std::string io_error_text(int err);

}  // namespace tarnvale
