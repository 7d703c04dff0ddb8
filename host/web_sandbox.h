// Whether WebKit's sandbox for the web view's process can run on this system. WebKit starts that
// process under bubblewrap (in new PID, UTS, IPC and network namespaces) and hands it the session
// and accessibility buses through xdg-dbus-proxy; where either program is missing, or bubblewrap
// cannot make its namespaces (some containers, systems that forbid unprivileged user namespaces),
// the process would not start at all, so the sandbox is turned on only where a probe run succeeds.
#pragma once

#include <string>

namespace tarnvale {

// The programs WebKitGTK runs for its sandbox, at the paths Debian's build of it names.
inline constexpr const char* BWRAP_PROGRAM = "/usr/bin/bwrap";
inline constexpr const char* DBUS_PROXY_PROGRAM = "/usr/bin/xdg-dbus-proxy";

struct WebSandboxProbe {
  bool available = false;
  // Why it is not, in a few words for the log ("bubblewrap is not installed", ...); empty when it is.
  std::string reason;
};

// Runs `bwrap` once with the namespaces WebKit asks it for, around a program that does nothing.
WebSandboxProbe probe_web_sandbox(const char* bwrap = BWRAP_PROGRAM, const char* dbus_proxy = DBUS_PROXY_PROGRAM);

}  // namespace tarnvale
