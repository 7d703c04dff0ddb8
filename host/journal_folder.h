// The journal folder commands: read the whole tree, write files atomically, remove files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "result.h"

namespace tarnvale {

inline constexpr const char* SIDECAR_NAME = "tarnvale.json";
inline constexpr const char* INVALID_JOURNAL_PATH = "Invalid journal path.";

using FileMap = std::unordered_map<std::string, std::string>;

struct Tree {
  FileMap files;
  bool missing = false;
};

// Reads a whole file as UTF-8 text; fails with the I/O error text (EILSEQ for invalid UTF-8).
Result<std::string> read_utf8_file(const std::filesystem::path& path);

// Replaces the file at target through "<name>.tmp" beside it, flushed to stable storage before
// the rename and the folder flushed after it. Creates missing parent folders.
Result<Done> atomic_write(const std::filesystem::path& target, const std::string& text);

// The absolute path for a journal path ("tarnvale.json", "journals/NAME", "notebooks/NAME"),
// or "Invalid journal path.".
Result<std::filesystem::path> resolve_under(const std::filesystem::path& root, const std::string& relative);

Result<Done> read_dir_files(const std::filesystem::path& folder, const std::string& prefix, FileMap& map);

Result<Tree> read_tree(const std::string& root);
// Entries are written in the order given, except that the sidecar always comes last.
Result<Done> write_files(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files);
Result<Done> remove_files(const std::string& root, const std::vector<std::string>& paths);

}  // namespace tarnvale
