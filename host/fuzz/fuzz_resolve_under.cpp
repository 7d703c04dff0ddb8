// resolve_under never yields a path outside its root: whatever it accepts is the sidecar (or a sync
// service's conflict copy of it) at the root, or one plain file name directly inside journals/ or notebooks/.
//
// Input: the root (made absolute), a line break, the relative path.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "journal_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  if (newline == std::string::npos) return -1;
  std::string root_text = input.substr(0, newline);
  if (root_text.empty() || root_text[0] != '/') root_text.insert(0, "/");
  const fs::path root = root_text;
  const std::string relative = input.substr(newline + 1);

  auto resolved = tarnvale::resolve_under(root, relative);
  if (!resolved.ok()) {
    if (resolved.error() != tarnvale::INVALID_JOURNAL_PATH) std::abort();
    return 0;
  }
  const fs::path& path = resolved.value();
  const fs::path parent = path.parent_path();
  const std::string name = path.filename().string();
  const bool sidecar = path == root / name && (name == tarnvale::SIDECAR_NAME || tarnvale::sidecar_copy_name(name));
  const bool in_folder = parent == root / "journals" || parent == root / "notebooks";
  if (!sidecar && !in_folder) std::abort();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    std::abort();
  }
  // Lexically, too, the result stays below the root.
  const fs::path rel = path.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") std::abort();
  return 0;
}
