// A request as the page's process hands it over, turned into its JSON before anything reads it. Too
// large a text or too deep a nesting is refused before it is parsed: nothing that reads a request
// (a copy, a dump, a comparison) walks deeper than the limit, and no text is held twice over the cap.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "result.h"

namespace tarnvale {

// Arrays and objects inside one another, the request's own envelope counted (a command's arguments
// are one level down). The page's deepest request has three.
inline constexpr std::size_t REQUEST_MAX_DEPTH = 64;
// The request's text in bytes: a whole ten-year journal written at once is a few megabytes.
inline constexpr std::size_t REQUEST_MAX_BYTES = std::size_t{64} << 20;

inline constexpr const char* REQUEST_TOO_DEEP = "The request is nested too deeply.";
inline constexpr const char* REQUEST_TOO_LARGE = "The request is too large.";
inline constexpr const char* REQUEST_MALFORMED = "malformed command request";

// How deeply arrays and objects nest in text, brackets inside strings not counted; the count stops
// once it passes `limit` (so a result above limit means "too deep"). One pass, no recursion.
std::size_t request_depth(std::string_view text, std::size_t limit = REQUEST_MAX_DEPTH);

// The request's JSON, or one plain error: too large, too deeply nested, or not JSON at all.
Result<nlohmann::json> parse_request(std::string_view text);

}  // namespace tarnvale
