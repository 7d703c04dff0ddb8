/*
 * Finds out by trial whether bubblewrap can build its namespaces. Two file checks come first, then
 * one blocking run; the first step that fails ends the probe with its own reason. The proxy is
 * only looked for, not started.
 */
#include "web_sandbox.h"

#include <glib.h>

namespace tarnvale {

WebSandboxProbe probe_web_sandbox(const char* bwrap, const char* dbus_proxy) {
  if (!g_file_test(bwrap, G_FILE_TEST_IS_EXECUTABLE)) return {false, "bubblewrap (" + std::string(bwrap) + ") is not installed"};
  if (!g_file_test(dbus_proxy, G_FILE_TEST_IS_EXECUTABLE)) {
    return {false, "xdg-dbus-proxy (" + std::string(dbus_proxy) + ") is not installed"};
  }
  g_autofree gchar* nothing = g_find_program_in_path("true");
  // Bubblewrap applies its mounts in order: the root comes first, so that /dev, /proc and /tmp go
  // over it.
  const gchar* argv[] = {bwrap,          "--die-with-parent", "--unshare-pid", "--unshare-uts", "--unshare-ipc",
                         "--unshare-net", "--ro-bind",        "/",             "/",             "--dev",
                         "/dev",          "--proc",           "/proc",         "--tmpfs",       "/tmp",
                         "--",            nothing != nullptr ? nothing : "/bin/true", nullptr};
  gint status = 0;
  g_autofree gchar* err = nullptr;
  g_autoptr(GError) error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_CLOEXEC_PIPES);
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr, nullptr, &err, &status, &error)) {
    return {false, std::string("bubblewrap did not start: ") + error->message};
  }
  // The spawn succeeds even when the program then fails, so the exit status decides; what it wrote
  // to stderr goes into the reason in brackets.
  if (!g_spawn_check_wait_status(status, nullptr)) {
    std::string said = err != nullptr ? g_strstrip(err) : "";
    return {false, "bubblewrap cannot make its namespaces here" + (said.empty() ? std::string() : " (" + said + ")")};
  }
  return {true, ""};
}

}  // namespace tarnvale
