// path_to_string on arbitrary locations: no crash; what it accepts is an absolute path in valid
// UTF-8 with no NUL; a file URL of an absolute path gives that path back.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs.h"

namespace {

bool usable_path(const std::string& s) {
  return !s.empty() && s[0] == '/' && s.find('\0') == std::string::npos &&
         g_utf8_validate_len(s.data(), s.size(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string location(reinterpret_cast<const char*>(data), size);

  auto text = tarnvale::path_to_string(location);
  if (text.ok() && !usable_path(text.value())) std::abort();
  if (!text.ok() && text.error() != tarnvale::URL_NOT_A_PATH) std::abort();

  if (usable_path(location)) {
    std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(location.c_str(), "/", FALSE), &g_free);
    for (const std::string host : {"", "localhost"}) {
      auto back = tarnvale::path_to_string("file://" + host + escaped.get());
      if (!back.ok() || back.value() != location) std::abort();
    }
  }
  return 0;
}
