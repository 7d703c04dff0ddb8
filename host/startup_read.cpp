#include "startup_read.h"

#include <dirent.h>

#include <algorithm>
#include <ctime>

#include "journal_folder.h"
#include "owned.h"

namespace tarnvale {
namespace {

// A change within this long before its entry was looked at may not show in the entry's times yet
// (file systems stamp times with a coarse clock): such an entry is read again at hand-over.
constexpr long RACY_NS = 200'000'000;

long long ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

StartupRead::Stamp StartupRead::stamp(const std::string& path) {
  Stamp s;
  s.path = path;
  struct stat st {};
  // Followed as read_tree follows them: a link's target is what is read.
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mode = st.st_mode;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

bool StartupRead::same(const Stamp& a, const Stamp& b) {
  return a.path == b.path && a.exists == b.exists && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
         a.mode == b.mode && ns(a.mtime) == ns(b.mtime) && ns(a.ctime) == ns(b.ctime);
}

// The root, its two folders (an entry added, removed or renamed there changes the folder's
// times), the sidecar and every entry of the two folders.
std::vector<StartupRead::Stamp> StartupRead::stamps(const std::string& root) {
  std::vector<Stamp> out{stamp(root), stamp(root + "/" + SIDECAR_NAME)};
  for (const char* sub : {JOURNALS_DIR, NOTEBOOKS_DIR}) {
    const std::string folder = root + "/" + sub;
    out.push_back(stamp(folder));
    Dir dir = open_dir(folder.c_str());
    if (!dir) continue;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
    dir.reset();
    std::sort(names.begin(), names.end());
    for (const auto& name : names) out.push_back(stamp(folder + "/" + name));
  }
  return out;
}

void StartupRead::prefetch(const std::string& root, const std::function<std::string()>& read) {
  drop();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto seen = stamps(root);
  // Entries changed a moment ago may change again unseen: reading them ahead gains nothing safe.
  for (const auto& s : seen) {
    if (s.exists && (ns(now) - ns(s.mtime) < RACY_NS || ns(now) - ns(s.ctime) < RACY_NS)) return;
  }
  root_ = root;
  stamps_ = std::move(seen);
  answer_ = read();
}

std::optional<std::string> StartupRead::take(const std::string& root) {
  if (!answer_ || root != root_) {
    drop();
    return std::nullopt;
  }
  const auto now = stamps(root);
  const bool unchanged =
      now.size() == stamps_.size() && std::equal(now.begin(), now.end(), stamps_.begin(), [](const Stamp& a, const Stamp& b) { return same(a, b); });
  std::optional<std::string> answer = unchanged ? std::move(answer_) : std::nullopt;
  drop();
  return answer;
}

void StartupRead::drop() {
  root_.clear();
  answer_.reset();
  stamps_.clear();
  stamps_.shrink_to_fit();
}

}  // namespace tarnvale
