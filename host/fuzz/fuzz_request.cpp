// The request reader on arbitrary text: no crash and no deep recursion whatever the nesting, one
// plain error or a parse, and its answer agrees with the limits it states. A parsed request must
// also survive what the host does with one (its arguments moved into a job, copied, written out).
//
// Inputs that start with the bytes FF FF stand for a text just over the size cap (1 to 16 bytes
// over, as the third byte says) that begins with the rest of the input, so that the cap itself is
// exercised; that text lies in one buffer filled once, since its length alone decides.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "request.h"

using nlohmann::json;

namespace {

std::string_view input_text(const uint8_t* data, size_t size) {
  const std::string_view given(reinterpret_cast<const char*>(data), size);
  if (size < 4 || data[0] != 0xFF || data[1] != 0xFF) return given;
  static std::string large(tarnvale::REQUEST_MAX_BYTES + 16, '[');
  const std::string_view rest = given.substr(3, std::min<size_t>(size - 3, large.size()));
  large.replace(0, rest.size(), rest);
  return std::string_view(large).substr(0, tarnvale::REQUEST_MAX_BYTES + 1 + (data[2] & 0x0F));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = input_text(data, size);
  auto parsed = tarnvale::parse_request(text);
  if (text.size() > tarnvale::REQUEST_MAX_BYTES) {
    if (parsed.ok() || parsed.error() != tarnvale::REQUEST_TOO_LARGE) std::abort();
    return 0;
  }
  const size_t depth = tarnvale::request_depth(text);
  if (!parsed.ok()) {
    const std::string& error = parsed.error();
    if (error == tarnvale::REQUEST_TOO_DEEP) {
      if (depth <= tarnvale::REQUEST_MAX_DEPTH) std::abort();
    } else if (error != tarnvale::REQUEST_MALFORMED || depth > tarnvale::REQUEST_MAX_DEPTH) {
      std::abort();
    }
    return 0;
  }
  if (depth > tarnvale::REQUEST_MAX_DEPTH) std::abort();
  // As the host handles a request: the arguments moved out, then read and written again.
  json request = std::move(parsed.value());
  json args = request.is_object() && request.contains("args") ? std::move(request["args"]) : json::object();
  const json copy = args;
  const std::string dumped = copy.dump(-1, ' ', false, json::error_handler_t::replace);
  if (tarnvale::request_depth(dumped) > tarnvale::REQUEST_MAX_DEPTH) std::abort();
  return 0;
}
