// JSON string literals written by hand where the exact bytes matter (the settings file) or where
// building a document first would cost too much (large channel answers).
#pragma once

#include <string>
#include <string_view>

namespace tarnvale {

// Appends s as a JSON string literal: quote, backslash and control characters escaped (the short
// forms for \b \t \n \f \r, "\u00xx" for the rest), every other byte as it is. s must be UTF-8.
void append_json_string(std::string& out, std::string_view s);

// The same literal in ASCII alone: every other character as "\uXXXX" (a surrogate pair beyond
// U+FFFF). A web view keeps ASCII text at one byte a character where any other character would
// make the whole text two; for text that is mostly ASCII that halves what a large answer costs.
void append_json_ascii(std::string& out, std::string_view s);

}  // namespace tarnvale
