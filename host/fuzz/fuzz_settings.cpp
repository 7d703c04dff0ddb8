// The settings reader on arbitrary text: no crash, a failure is one non-empty message, and any
// folder path written by save_settings reads back exactly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  auto parsed = tarnvale::parse_settings_file(text);
  if (!parsed.ok() && parsed.error().empty()) std::abort();
  if (parsed.ok() && parsed.value().dataDir) {
    auto again = tarnvale::parse_settings_file(tarnvale::encode_settings_file(*parsed.value().dataDir));
    if (!again.ok() || again.value().dataDir != parsed.value().dataDir) std::abort();
  }

  // The same bytes as a folder path, through the writer's layout and back.
  if (tarnvale::is_valid_utf8(text)) {
    auto back = tarnvale::parse_settings_file(tarnvale::encode_settings_file(text));
    if (!back.ok() || back.value().dataDir != text) std::abort();
  }
  return 0;
}
