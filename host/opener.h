// Hands a web address or a folder to the desktop's opener (xdg-open), never waiting for it.
#pragma once

#include <string>

#include "result.h"

namespace tarnvale {

inline constexpr const char* INVALID_URL = "Invalid url.";
inline constexpr const char* INVALID_FOLDER = "Invalid folder.";
inline constexpr const char* JOURNAL_FOLDER_NOT_MADE = "The journal folder does not exist yet: it is made when you first write.";

// Removes the journal's white-space set (tab, LF, VT, FF, CR, space, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF) from both ends.
std::string trim_white_space(const std::string& text);

Result<Done> open_url(const std::string& url);
// Hands an existing folder (an absolute path) to the opener as its file:// URI; creates nothing.
Result<Done> open_folder(const std::string& folder);

}  // namespace tarnvale
