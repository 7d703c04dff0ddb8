// The journal folder read ahead at start-up, while the web view is still starting: the page's
// first read_tree of the same folder then costs nothing but the hand-over. What each entry looked
// like is noted before anything is read, so a folder that changed since is read again instead.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnvale {

class StartupRead {
 public:
  // Reads root ahead with `read` (read_tree's answer as the channel carries it).
  void prefetch(const std::string& root, const std::function<std::string()>& read);
  // The answer read ahead for root, when nothing read there has changed since; at most once.
  std::optional<std::string> take(const std::string& root);
  // Frees what was read ahead: the page asked for something else first.
  void drop();

 private:
  struct Stamp {
    std::string path;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    mode_t mode = 0;
    timespec mtime{};
    timespec ctime{};
  };
  static std::vector<Stamp> stamps(const std::string& root);
  static Stamp stamp(const std::string& path);
  static bool same(const Stamp& a, const Stamp& b);

  std::string root_;
  std::optional<std::string> answer_;
  std::vector<Stamp> stamps_;
};

}  // namespace tarnvale
