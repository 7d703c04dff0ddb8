// The command dispatcher under arbitrary command names and argument objects: nothing may crash
// or leak, and no command may write, create, rename or delete anything outside the folder it was
// given. Every file-system call that changes something is checked against that folder while a
// command runs; one outside it is refused (so the fuzzer can do no harm) and reported as a crash.
//
// Input: a command name, a line break, then the argument object as JSON text.
// Not run: the three dialogs (they show windows) and open_url/open_data_dir (they start processes).
// watch_folder runs without the app's watcher, as in the tests, and answers its error.
// The fuzzer stands in for the person: the root is the folder chosen, and each single-file path
// the file chosen in both file dialogs, so the commands run past the host's checks.
// Removals go to the trash of HOME, which lies inside the folder commands may change.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "commands.h"
#include "grants.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string g_sandbox;  // holds the root
std::string g_root;     // the only folder commands may change
bool g_watching = false;
std::string g_violation;

std::string absolute_text(int dirfd, const char* path) {
  if (path == nullptr) return {};
  if (path[0] == '/') return path;
  char base[4096] = {0};
  if (dirfd == AT_FDCWD) {
    if (::getcwd(base, sizeof base - 1) == nullptr) return {};
  } else {
    std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    if (::readlink(link.c_str(), base, sizeof base - 1) < 0) return {};
  }
  return std::string(base) + "/" + path;
}

// True when the change may go ahead.
bool allowed(int dirfd, const char* path) {
  if (!g_watching) return true;
  const fs::path normal = fs::path(absolute_text(dirfd, path)).lexically_normal();
  const std::string text = normal.string();
  if (text == g_root || text.rfind(g_root + "/", 0) == 0) return true;
  if (g_violation.empty()) g_violation = text;
  errno = EACCES;
  return false;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool changes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// The third argument of open(), present only when a file may be created.
mode_t creation_mode(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

void reset_root() {
  std::error_code ec;
  fs::remove_all(g_root, ec);
  fs::create_directories(g_root + "/config", ec);
  fs::create_directories(g_root + "/home", ec);
}

// Where the fuzzer's paths go: root-like paths become the root (keeping whatever follows a NUL,
// which must still be refused); the single-file commands' paths are kept under the root with ".."
// segments defused.
void confine(json& args) {
  if (!args.is_object()) return;
  for (const char* key : {"root", "dataDir"}) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) continue;
    const std::string root = it->get<std::string>();
    if (!root.empty() && root[0] == '/') {
      const auto nul = root.find('\0');
      *it = g_root + (nul == std::string::npos ? std::string() : root.substr(nul));
    }
  }
  if (auto it = args.find("path"); it != args.end() && it->is_string()) {
    std::string path = it->get<std::string>();
    std::string out = g_root + "/files";
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t slash = path.find('/', start);
      std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (!segment.empty()) out += "/" + (segment == ".." ? std::string("up") : segment);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    *it = out;
  }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = creation_mode(flags, ap);
  va_end(ap);
  if (changes(flags) && !allowed(AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = creation_mode(flags, ap);
  va_end(ap);
  if (changes(flags) && !allowed(AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = creation_mode(flags, ap);
  va_end(ap);
  if (changes(flags) && !allowed(dirfd, path)) return -1;
  return next<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  if (!allowed(AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, mode_t)>("creat")(path, mode);
}

int rename(const char* from, const char* to) {
  if (!allowed(AT_FDCWD, from) || !allowed(AT_FDCWD, to)) return -1;
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  if (!allowed(fromfd, from) || !allowed(tofd, to)) return -1;
  return next<int (*)(int, const char*, int, const char*)>("renameat")(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags) {
  if (!allowed(fromfd, from) || !allowed(tofd, to)) return -1;
  return next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromfd, from, tofd, to, flags);
}

int link(const char* from, const char* to) {
  if (!allowed(AT_FDCWD, to)) return -1;
  return next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
  if (!allowed(tofd, to)) return -1;
  return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) {
  if (!allowed(AT_FDCWD, path)) return -1;
  return next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (!allowed(dirfd, path)) return -1;
  return next<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}

int rmdir(const char* path) {
  if (!allowed(AT_FDCWD, path)) return -1;
  return next<int (*)(const char*)>("rmdir")(path);
}

int mkdir(const char* path, mode_t mode) {
  if (!allowed(AT_FDCWD, path)) return -1;
  return next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  if (!allowed(dirfd, path)) return -1;
  return next<int (*)(int, const char*, mode_t)>("mkdirat")(dirfd, path, mode);
}

int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/tarnvale-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  g_sandbox = pattern;
  g_root = g_sandbox + "/root";
  reset_root();
  ::setenv("HOME", (g_root + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_sandbox, ec);
  });
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string name = input.substr(0, newline);
  if (name == "pick_folder" || name == "pick_open_file" || name == "pick_save_file" || name == "open_url" ||
      name == "open_data_dir") {
    return -1;  // not worth keeping in the corpus
  }
  json args = json::parse(newline == std::string::npos ? std::string() : input.substr(newline + 1), nullptr, false);
  if (args.is_discarded()) args = nullptr;
  confine(args);
  tarnvale::Grants grants;
  grants.allow_folder(g_root);
  if (args.is_object() && args.contains("path") && args["path"].is_string()) {
    grants.chose_file_to_open(args["path"].get<std::string>());
    grants.chose_file_to_save(args["path"].get<std::string>());
  }
  tarnvale::AppHandle app;
  app.grants = &grants;

  g_violation.clear();
  g_watching = true;
  auto reply = tarnvale::dispatch(name, args, app);
  g_watching = false;
  if (!g_violation.empty()) {
    std::fprintf(stderr, "command %s changed %s, outside its folder %s\n", name.c_str(), g_violation.c_str(), g_root.c_str());
    std::abort();
  }
  if (reply) {
    // The answer is written as JSON text by hand: it must parse, and a failure is one string.
    const json value = json::parse(reply->json, nullptr, false);
    if (value.is_discarded() || (!reply->ok && !value.is_string())) {
      std::fprintf(stderr, "command %s answered %s\n", name.c_str(), reply->json.c_str());
      std::abort();
    }
    if (!json::accept(tarnvale::encode_reply(*reply))) std::abort();
  } else if (tarnvale::find_command(name) != nullptr) {
    std::abort();  // a known command must be handled
  }
  reset_root();
  return 0;
}

}  // extern "C"
