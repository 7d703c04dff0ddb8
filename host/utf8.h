#pragma once

#include <string_view>

namespace tarnvale {

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). Unlike GLib's
// validator it accepts U+0000, which is valid text and must not make a file unreadable.
bool is_valid_utf8(std::string_view s);

}  // namespace tarnvale
