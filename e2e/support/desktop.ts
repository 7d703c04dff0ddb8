// Starts the real app under Xvfb, driven by WebKitWebDriver, with its own temporary home and folders.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { remote } from "webdriverio";

export const APP_BINARY = path.resolve("build/host/tarnvale");

export interface Sandbox {
  root: string;
  home: string;
  env: NodeJS.ProcessEnv;
  remove(): void;
}

/**
 * A private session bus, so that apps of different sandboxes are never taken for one another
 * (GLib may otherwise find or autolaunch a bus shared by everything on the display).
 */
function startSessionBus(env: NodeJS.ProcessEnv): { address: string; stop(): void } {
  const started = spawnSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"], { env, encoding: "utf8" });
  const [address, pid] = started.stdout.trim().split("\n");
  if (started.status !== 0 || !address || !pid) throw new Error(`dbus-daemon did not start: ${started.stderr}`);
  return {
    address,
    stop() {
      try {
        process.kill(Number(pid), "SIGTERM");
      } catch {
        // already gone
      }
    },
  };
}

/**
 * The desktop's accessibility bus on the session bus, as a desktop session runs it; the app's
 * toolkit and its web view find it there and expose their accessibility trees on it.
 */
function startAccessibilityBus(env: NodeJS.ProcessEnv): { stop(): void } {
  const launcher = spawn("/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"], { env, stdio: "ignore" });
  return {
    stop() {
      launcher.kill("SIGTERM");
    },
  };
}

/**
 * A fresh home with XDG folders, so nothing touches a real user's files. Without `sessionBus` the
 * app finds no session bus at all and each sandbox's own instance lock keeps apps apart; with it,
 * apps launched in this sandbox share a private bus, as apps of one desktop session do.
 */
export function makeSandbox(
  display = process.env.TARNVALE_TEST_DISPLAY ?? "",
  { sessionBus = false, accessibilityBus = false } = {},
): Sandbox {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-e2e-"));
  const home = path.join(root, "home");
  fs.mkdirSync(home, { recursive: true });
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_RUNTIME_DIR: path.join(root, "runtime"),
    GSETTINGS_BACKEND: "memory",
    // Nothing for the software renderer to keep between runs of a throwaway home.
    MESA_SHADER_CACHE_DISABLE: "true",
    NO_AT_BRIDGE: "1",
    // Not a usable address: GLib neither connects to the desktop's bus nor autolaunches one.
    DBUS_SESSION_BUS_ADDRESS: "disabled:",
  };
  fs.mkdirSync(env.XDG_RUNTIME_DIR!, { recursive: true, mode: 0o700 });
  const bus = sessionBus || accessibilityBus ? startSessionBus(env) : undefined;
  if (bus) env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  // With `accessibilityBus`, the app is seen as assistive technology sees it (the bridge on).
  if (accessibilityBus) delete env.NO_AT_BRIDGE;
  const a11y = accessibilityBus ? startAccessibilityBus(env) : undefined;
  // WebKit's helper processes may outlive the app for a moment and still write into the home:
  // retry, and leave a stray temporary folder rather than fail a test over its cleanup.
  const remove = () => {
    a11y?.stop();
    bus?.stop();
    try {
      fs.rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (e) {
      console.warn(`could not remove ${root}: ${(e as Error).message}`);
    }
  };
  return { root, home, env, remove };
}

/** A loopback port nobody listens on at this moment. */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const port = (server.address() as net.AddressInfo).port;
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function waitForPort(port: number, child: ChildProcess, ms: number) {
  const deadline = Date.now() + ms;
  for (;;) {
    const open = await new Promise<boolean>((resolve) => {
      const s = net.connect(port, "127.0.0.1", () => {
        s.end();
        resolve(true);
      });
      s.on("error", () => resolve(false));
    });
    if (open) return;
    if (child.exitCode !== null || Date.now() > deadline) throw new Error("WebKitWebDriver did not start");
    await new Promise((r) => setTimeout(r, 50));
  }
}

function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  return Promise.race([
    promise,
    new Promise<T>((_, reject) => setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms)),
  ]);
}

export interface DesktopApp {
  browser: WebdriverIO.Browser;
  sandbox: Sandbox;
  /** Wall-clock time (ms since the epoch) at which the wrapper started the app. */
  startedAt: number;
  /** Closes the window the way WebDriver does, without the client's own follow-up calls. */
  closeWindow(): Promise<void>;
  /** The app's own process id (not the driver's, not the wrapper's). */
  pid(): number;
  /** Resolves with the app's exit status once it has ended. */
  exitStatus(timeoutMs?: number): Promise<number>;
  /** Ends the driver (and the app, if it still runs); the sandbox goes too unless kept for the next start. */
  quit(options?: { keepSandbox?: boolean }): Promise<void>;
}

/**
 * The driver starts the app through a small wrapper that records the app's exit status, so
 * tests can check how the process ended. `binary` is the executable to start (an installed copy, say).
 */
export async function launchDesktop(sandbox = makeSandbox(), binary = APP_BINARY): Promise<DesktopApp> {
  const statusFile = path.join(sandbox.root, "exit-status");
  const wrapper = path.join(sandbox.root, "tarnvale-wrapper");
  const pidFile = path.join(sandbox.root, "app-pid");
  const startFile = path.join(sandbox.root, "started-at");
  // A sandbox started again keeps its home; the last run's status is not this one's.
  fs.rmSync(statusFile, { force: true });
  fs.writeFileSync(
    wrapper,
    `#!/bin/sh\ndate +%s%3N > "${startFile}"\n"${binary}" "$@" &\necho $! > "${pidFile}"\nwait $!\necho $? > "${statusFile}"\n`,
    { mode: 0o755 },
  );

  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: sandbox.env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driver.stderr?.on("data", (d) => (driverLog += String(d)));
  await waitForPort(port, driver, 15_000);

  let browser: WebdriverIO.Browser;
  try {
    browser = await withTimeout(
      remote({
        hostname: "127.0.0.1",
        port,
        logLevel: "error",
        connectionRetryCount: 0,
        capabilities: {
          // @ts-expect-error vendor capability of WebKitWebDriver
          "webkitgtk:browserOptions": { binary: wrapper, args: ["--automation"] },
        },
      }),
      30_000,
      "creating the WebDriver session",
    );
  } catch (e) {
    driver.kill("SIGKILL");
    throw new Error(`${(e as Error).message}\n${driverLog}`, { cause: e });
  }

  const exitStatus = async (timeoutMs = 15_000) => {
    const deadline = Date.now() + timeoutMs;
    while (!fs.existsSync(statusFile) || fs.readFileSync(statusFile, "utf8").trim() === "") {
      if (Date.now() > deadline) throw new Error("the app did not exit");
      await new Promise((r) => setTimeout(r, 50));
    }
    return Number(fs.readFileSync(statusFile, "utf8").trim());
  };

  return {
    browser,
    sandbox,
    exitStatus,
    startedAt: Number(fs.readFileSync(startFile, "utf8").trim()),
    async closeWindow() {
      await fetch(`http://127.0.0.1:${port}/session/${browser.sessionId}/window`, { method: "DELETE" });
    },
    pid: () => Number(fs.readFileSync(pidFile, "utf8").trim()),
    async quit({ keepSandbox = false } = {}) {
      // The app may already be gone (closed by the test); the driver then answers an error.
      await fetch(`http://127.0.0.1:${port}/session/${browser.sessionId}`, { method: "DELETE" }).catch(() => {});
      driver.kill("SIGTERM");
      await new Promise((r) => setTimeout(r, 100));
      if (driver.exitCode === null) driver.kill("SIGKILL");
      // The wrapper writes the exit status once the app is gone; give it a moment before removing its home.
      const deadline = Date.now() + 5_000;
      while (!fs.existsSync(statusFile) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      if (!keepSandbox) sandbox.remove();
    },
  };
}

/** Ends a process that should have ended by itself; one already gone is fine. */
export function killQuietly(pid: number): void {
  try {
    process.kill(pid, "SIGKILL");
  } catch {
    // already gone
  }
}

/** Calls the host directly through the injected bridge object; rejections come back as { rejected }. */
export async function hostCall(browser: WebdriverIO.Browser, cmd: string, args?: unknown): Promise<{ value?: unknown; rejected?: unknown; isError?: boolean }> {
  return browser.executeAsync(
    (cmd: string, args: unknown, done: (r: unknown) => void) => {
      const host = (window as unknown as { __tarnvaleHost: { invoke(c: string, a?: unknown): Promise<unknown> } }).__tarnvaleHost;
      host.invoke(cmd, args as never).then(
        (value) => done({ value }),
        (rejected) => done({ rejected, isError: rejected instanceof Error }),
      );
    },
    cmd,
    args,
  ) as Promise<{ value?: unknown; rejected?: unknown; isError?: boolean }>;
}

/** The processes a process started itself (WebKit's helper processes, for the app). */
export function childProcesses(parent: number): number[] {
  const children: number[] = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat: string;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    // The parent's id is the second field after the parenthesised command name.
    if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === parent) children.push(Number(entry));
  }
  return children;
}

/** Every file a running app's web content processes have mapped (their loaded modules among them). */
export function webProcessFiles(app: DesktopApp): string[] {
  const files = new Set<string>();
  const visit = (pid: number) => {
    for (const child of childProcesses(pid)) {
      try {
        // The kernel keeps 15 characters of a command's name.
        if (fs.readFileSync(`/proc/${child}/comm`, "utf8").trim() === "WebKitWebProces") {
          for (const line of fs.readFileSync(`/proc/${child}/maps`, "utf8").split("\n")) {
            const file = line.split(/\s+/).slice(5).join(" ");
            if (file.startsWith("/")) files.add(file);
          }
        }
      } catch {
        continue; // ended meanwhile
      }
      visit(child);
    }
  };
  visit(app.pid());
  return [...files];
}
