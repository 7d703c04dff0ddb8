// The application's fixed configuration, built once at start-up on a thread of its own.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "assets.h"
#include "result.h"

namespace tarnvale {

// The application's identity: its name, its reverse-DNS identifier (the GTK application id, the name of the
// settings folder) and the version the build gives it (the project's, in CMakeLists.txt).
inline constexpr const char* PRODUCT_NAME = "Tarnvale";
inline constexpr const char* APP_IDENTIFIER = "com.fenwold.tarnvale";
inline constexpr const char* APP_VERSION = TARNVALE_VERSION;
inline constexpr unsigned APP_VERSION_PARTS[3] = {TARNVALE_VERSION_MAJOR, TARNVALE_VERSION_MINOR, TARNVALE_VERSION_PATCH};

struct WindowConfig {
  std::string label = "main";
  std::string title = "Tarnvale";
  int width = 1100;
  int height = 760;
  int min_width = 720;
  int min_height = 520;
  bool resizable = true;
};

struct AppConfig {
  std::string product_name = PRODUCT_NAME;
  std::string version = APP_VERSION;
  std::string identifier = APP_IDENTIFIER;
  std::string description = "A local journal with no account";
  std::string origin = "tarnvale://app";
  std::string entry_path = "/index.html";
  std::string content_security_policy;
  // The page is text, and painted on the CPU it types as fast as through WebKit's GPU compositor.
  // Without a GPU the compositor runs on software GL, holds 70 MB more from the start and keeps
  // growing with use; TARNVALE_GPU_COMPOSITING=1 turns it back on.
  bool gpu_compositing = false;
  WindowConfig window;
  std::span<const Asset> assets;
};

inline constexpr std::size_t CONFIG_THREAD_STACK = 8 * 1024 * 1024;

// The policy sent with every response of the page's origin.
std::string content_security_policy();

AppConfig build_config(std::span<const Asset> assets);

// Runs build on a thread with an 8 MiB stack and waits for it. Fails with the system's description
// when the thread cannot be created; an exception thrown by build is rethrown here.
Result<AppConfig> build_on_config_thread(const std::function<AppConfig()>& build);

}  // namespace tarnvale
