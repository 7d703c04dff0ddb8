/*
 * Turns request text into JSON, refusing it by byte size first and then by nesting depth, which
 * one pass without recursion measures before the parser runs.
 */
#include "request.h"

namespace tarnvale {

std::size_t request_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote or a backslash among them
      } else if (c == '"') {
        in_string = false;
      }
      // Brackets inside a string do not nest: {"a":"[["} has depth 1.
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // Stops at the first level past the limit: with limit 2, "[[[[" gives 3, not 4.
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;  // an unmatched closer is the parser's to refuse
    }
  }
  return deepest;
}

Result<nlohmann::json> parse_request(std::string_view text) {
  if (text.size() > REQUEST_MAX_BYTES) return fail(REQUEST_TOO_LARGE);
  if (request_depth(text) > REQUEST_MAX_DEPTH) return fail(REQUEST_TOO_DEEP);
  nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) return fail(REQUEST_MALFORMED);
  return parsed;
}

}  // namespace tarnvale
