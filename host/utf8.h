#pragma once

#include <string>
#include <string_view>

namespace tarnvale {

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). Unlike GLib's
// validator it accepts U+0000, which is valid text and must not make a file unreadable.
bool is_valid_utf8(std::string_view s);

// The bytes as text, for names from the system that may not be UTF-8: what is not valid is replaced.
std::string lossy_text(std::string_view bytes);

}  // namespace tarnvale
