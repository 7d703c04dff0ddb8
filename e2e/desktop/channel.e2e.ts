// The real app's command channel: only the main frame of its own page has a door to the host, a bad
// request gets a plain error instead of ending the host, and the web view's process runs sandboxed.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { childProcesses, hostCall, launchDesktop, webProcessFiles, type DesktopApp } from "../support/desktop";

/**
 * What a window holds of the host's doors (the main frame's for "", else the child frame's with that id): the
 * bridge's object, the module's functions, the script message handlers the host used to register.
 */
function doors(frameId: string): string[] {
  const frame = frameId === "" ? window : (document.getElementById(frameId) as HTMLIFrameElement).contentWindow!;
  const w = frame as unknown as Record<string, unknown> & { webkit?: { messageHandlers?: Record<string, unknown> } };
  const names = ["__tarnvaleHost", "__tarnvaleCommand", "__tarnvaleRead", "__tarnvaleWindow"].filter((name) => w[name] !== undefined);
  for (const name of ["tarnvale", "tarnvaleWindow"]) if (w.webkit?.messageHandlers?.[name] !== undefined) names.push(`webkit.messageHandlers.${name}`);
  return names;
}

/** Whether bubblewrap runs here with the namespaces WebKit asks of it: the probe the app makes at start. */
function sandboxProbe(): boolean {
  if (!fs.existsSync("/usr/bin/xdg-dbus-proxy")) return false;
  const args = ["--die-with-parent", "--unshare-pid", "--unshare-uts", "--unshare-ipc", "--unshare-net"];
  args.push("--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp", "--", "true");
  return spawnSync("/usr/bin/bwrap", args, { stdio: "ignore" }).status === 0;
}

/** The app's web content processes with the processes between the app and each (bwrap's, under the sandbox). */
function webProcesses(app: DesktopApp): { pid: number; between: string[] }[] {
  const found: { pid: number; between: string[] }[] = [];
  const visit = (pid: number, between: string[]) => {
    for (const child of childProcesses(pid)) {
      let comm: string;
      try {
        comm = fs.readFileSync(`/proc/${child}/comm`, "utf8").trim();
      } catch {
        continue; // ended meanwhile
      }
      if (comm === "WebKitWebProces") found.push({ pid: child, between });
      visit(child, [...between, comm]);
    }
  };
  visit(app.pid(), []);
  return found;
}

describe("desktop command channel", () => {
  let app: DesktopApp;

  beforeAll(async () => {
    app = await launchDesktop();
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.readyState)) === "complete");
  });

  afterAll(async () => {
    await app?.quit();
  });

  it("gives the main frame the bridge's object alone: the module's functions are the bridge's, and no script message handler is left", async () => {
    expect(await app.browser.execute(doors, "")).toEqual(["__tarnvaleHost"]);
    expect(await hostCall(app.browser, "load_settings")).toEqual({ value: { dataDir: path.join(app.sandbox.home, "Documents", "Tarnvale") } });
  });

  // A frame with a source is refused by the security policy's frame-src. WebKit does not hold a
  // srcdoc document to frame-src: the host's navigation policy refuses about:srcdoc (it lets no
  // frame leave the app's origin), and script-src would refuse its inline script besides.
  it("loads no document into a child frame: a srcdoc frame never gets its own, and a frame with a source is refused by the policy", async () => {
    const outcome = await app.browser.executeAsync((done: (r: { violations: string[]; heard: unknown[]; documents: string[] }) => void) => {
      const violations: string[] = [];
      const heard: unknown[] = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
      window.addEventListener("message", (e) => heard.push(e.data));
      // What the bug report's frame did (origin null): ask the host for the settings and tell the parent the answer.
      const asking = `<script>
        parent.postMessage("ran", "*");
        const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarnvale;
        if (h) h.postMessage(JSON.stringify({ cmd: "load_settings" })).then((a) => parent.postMessage(a, "*"), (e) => parent.postMessage(String(e), "*"));
      </script>`;
      const sandboxed = document.createElement("iframe");
      sandboxed.setAttribute("sandbox", "allow-scripts");
      sandboxed.srcdoc = asking;
      // The same without the sandbox, so that what it holds can be read from here.
      const plain = document.createElement("iframe");
      plain.srcdoc = asking;
      // The app's own page in a frame, sandboxed (origin null) and not.
      const sourced = document.createElement("iframe");
      sourced.src = "/index.html";
      const sandboxedSource = document.createElement("iframe");
      sandboxedSource.setAttribute("sandbox", "allow-scripts");
      sandboxedSource.src = "/index.html";
      document.body.append(sandboxed, plain, sourced, sandboxedSource);
      setTimeout(() => {
        const documents = [plain, sourced].map((f) => `${f.contentDocument?.URL} ${f.contentDocument?.body?.innerHTML ?? ""}`.trim());
        for (const f of [sandboxed, plain, sourced, sandboxedSource]) f.remove();
        done({ violations, heard, documents });
      }, 1500);
    });
    expect(outcome.heard).toEqual([]);
    expect(outcome.documents).toEqual(["about:blank", "about:blank"]);
    expect(outcome.violations).toEqual(["frame-src tarnvale://app/index.html", "frame-src tarnvale://app/index.html"]);
  });

  it("gives a frame the page's script creates no door to the host, not even through the automation session", async () => {
    // A frame of the page's own origin (about:blank, no source to block): its window holds nothing of the host's.
    await app.browser.execute(() => {
      const frame = document.createElement("iframe");
      frame.id = "child-frame";
      document.body.append(frame);
    });
    expect(await app.browser.execute(doors, "child-frame")).toEqual([]);
    // Script run inside that frame itself sees the same.
    await app.browser.switchToFrame(await app.browser.$("#child-frame"));
    try {
      expect(await app.browser.execute(doors, "")).toEqual([]);
    } finally {
      await app.browser.switchToParentFrame();
      await app.browser.execute(() => document.getElementById("child-frame")?.remove());
    }
    // The main frame still answers.
    expect(await hostCall(app.browser, "default_data_dir")).toEqual({ value: path.join(app.sandbox.home, "Documents", "Tarnvale") });
  });

  it("refuses a 200,000-deep request at either door with a plain error and answers the next command", async () => {
    // The default folder: the host acts in the journal folder only.
    const root = path.join(app.sandbox.home, "Documents", "Tarnvale");
    const answers = await app.browser.executeAsync((root: string, done: (r: unknown[]) => void) => {
      const host = (window as unknown as { __tarnvaleHost: { invoke(c: string, a?: unknown): Promise<unknown> } }).__tarnvaleHost;
      let deep: unknown = [];
      for (let i = 1; i < 200_000; i++) deep = [deep];
      const asked = [host.invoke("read_files", { root, paths: deep }), host.invoke("read_tree", { root: deep })];
      void Promise.all(asked.map((p) => p.then((value) => ({ value }), (rejected) => ({ rejected })))).then(done);
    }, root);
    expect(answers).toEqual([{ rejected: "The request is nested too deeply." }, { rejected: "The request is nested too deeply." }]);
    // The host is still there, and answers as before.
    expect(await hostCall(app.browser, "write_files", { root, files: { "journals/2024-05-01.md": "after\n" } })).toEqual({ value: null });
    expect(await hostCall(app.browser, "read_tree", { root })).toEqual({
      value: { files: { "journals/2024-05-01.md": "after\n" }, missing: false, unreadable: {} },
    });
  });

  it("refuses a request over 64 MB with a plain error and writes nothing", async () => {
    const root = path.join(app.sandbox.home, "Documents", "Tarnvale");
    const answer = await app.browser.executeAsync((root: string, done: (r: unknown) => void) => {
      const host = (window as unknown as { __tarnvaleHost: { invoke(c: string, a?: unknown): Promise<unknown> } }).__tarnvaleHost;
      host.invoke("write_files", { root, files: { "journals/2024-05-02.md": "x".repeat(65 << 20) } }).then((value) => done({ value }), (rejected) => done({ rejected }));
    }, root);
    expect(answer).toEqual({ rejected: "The request is too large." });
    expect(fs.existsSync(path.join(root, "journals/2024-05-02.md"))).toBe(false);
    expect(await hostCall(app.browser, "write_files", { root, files: { "journals/2024-05-02.md": "small\n" } })).toEqual({ value: null });
  });

  it("runs the web view's process in WebKit's sandbox where bubblewrap can run, with the app's module loaded in it", () => {
    const processes = webProcesses(app);
    expect(processes.length).toBeGreaterThan(0);
    const sandboxed = sandboxProbe();
    for (const { pid, between } of processes) {
      expect(between.includes("bwrap"), `web process ${pid} under ${between.join(" > ") || "the app"}`).toBe(sandboxed);
      // In namespaces of its own under the sandbox (the app's otherwise), behind a system call filter.
      for (const ns of ["pid", "net"]) expect(fs.readlinkSync(`/proc/${pid}/ns/${ns}`) !== fs.readlinkSync(`/proc/${app.pid()}/ns/${ns}`), ns).toBe(sandboxed);
      expect(/^Seccomp:\s+2$/m.test(fs.readFileSync(`/proc/${pid}/status`, "utf8"))).toBe(sandboxed);
    }
    expect(webProcessFiles(app)).toContain(path.resolve("build/host/page-extension/libtarnvale_page.so"));
  });
});
