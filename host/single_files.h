// One file anywhere the user chose: export writes it, import reads it.
#pragma once

#include <string>

#include "result.h"

namespace tarnvale {

Result<std::string> read_text_file(const std::string& path);
Result<Done> write_text_file(const std::string& path, const std::string& contents);

}  // namespace tarnvale
