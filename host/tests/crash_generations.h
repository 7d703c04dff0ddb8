// The journal a crash writer saves, generation by generation. Both the writer and its checker
// derive every generation's changes from its number alone, so the checker can tell which texts
// a file may hold after a kill without any word from the killed process.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnvale::crash {

inline constexpr int DAY_COUNT = 12;
inline const std::vector<std::string> NOTEBOOKS = {"idea", "plan", "todo"};

// splitmix64: small, seedable, and the same on every machine.
inline std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

inline std::string day_path(int i) {
  std::string d = std::to_string(i + 1);
  return "journals/2024-01-" + std::string(d.size() < 2 ? "0" : "") + d + ".md";
}

inline std::string notebook_path(const std::string& slug) { return "notebooks/" + slug + ".md"; }

// A text that names its file and generation on every line, so that a mix of two versions or a
// cut-off write can never pass for either; between 1 and 48 KiB, larger than one page.
inline std::string file_text(const std::string& path, long generation) {
  std::uint64_t h = mix(std::hash<std::string>{}(path) ^ static_cast<std::uint64_t>(generation) * 1000003ULL);
  const std::size_t size = 1024 + h % (47 * 1024);
  std::string text;
  text.reserve(size + 64);
  for (long line = 0; text.size() < size; ++line) {
    text += path + " generation " + std::to_string(generation) + " line " + std::to_string(line) + "\n";
  }
  return text + "end of " + path + " generation " + std::to_string(generation) + "\n";
}

inline std::string sidecar_text(long generation) {
  nlohmann::json filed = nlohmann::json::array();
  for (long g = 1; g <= generation % 40; ++g) filed.push_back("2024-01-01\nidea\nclip " + std::to_string(generation) + "." + std::to_string(g));
  nlohmann::json sidecar = {{"version", 2}, {"keywords", NOTEBOOKS}, {"filed", filed}};
  return sidecar.dump(2) + "\n";
}

inline std::string settings_data_dir(long generation) { return "/journal/generation-" + std::to_string(generation); }

struct Changes {
  std::vector<std::pair<std::string, std::string>> writes;  // the sidecar last, as a save sends it
  std::vector<std::string> removes;
};

// What one generation saves: a few days and a notebook, the sidecar, sometimes a removed day.
inline Changes changes_of(long generation) {
  Changes c;
  std::uint64_t h = mix(static_cast<std::uint64_t>(generation));
  const int removed = (h & 3) == 0 ? static_cast<int>((h >> 2) % DAY_COUNT) : -1;
  const int days = 1 + static_cast<int>((h >> 8) % 4);
  for (int k = 0; k < days; ++k) {
    int day = static_cast<int>(mix(h + static_cast<std::uint64_t>(k)) % DAY_COUNT);
    if (day == removed) continue;
    std::string path = day_path(day);
    bool seen = false;
    for (const auto& w : c.writes) seen = seen || w.first == path;
    if (!seen) c.writes.emplace_back(path, file_text(path, generation));
  }
  const std::string& slug = NOTEBOOKS[(h >> 16) % NOTEBOOKS.size()];
  c.writes.emplace_back(notebook_path(slug), file_text(notebook_path(slug), generation));
  c.writes.emplace_back("tarnvale.json", sidecar_text(generation));
  if (removed >= 0) c.removes.push_back(day_path(removed));
  return c;
}

// The folder after a generation: each journal path and the generation that last wrote it
// (0 once removed), the sidecar's and the settings' generation.
struct Folder {
  std::map<std::string, long> files;
  long generation = 0;

  void apply(long g) {
    Changes c = changes_of(g);
    for (const auto& w : c.writes) files[w.first] = g;
    for (const auto& r : c.removes) files[r] = 0;
    generation = g;
  }
};

}  // namespace tarnvale::crash
