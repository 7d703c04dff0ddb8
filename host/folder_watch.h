// Watches a journal folder for changes made by anyone (editors, sync services, backups, the app
// itself) and reports which journal files were created, changed, moved into place or deleted.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "result.h"

namespace tarnvale {

class FolderWatch {
 public:
  // Gets the watched root and the changed journal paths, sorted, at most one call per coalescing period.
  using Listener = std::function<void(const std::string& root, const std::vector<std::string>& paths)>;

  explicit FolderWatch(Listener listener, unsigned coalesce_ms = 100);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches root (its sidecar and its journals/ and notebooks/ folders, also when they appear
  // later) in the calling thread's default main context, replacing any earlier watch; "" stops.
  Result<Done> watch(const std::string& root);
  const std::string& root() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnvale
