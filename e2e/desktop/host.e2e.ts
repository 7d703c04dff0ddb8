// The real app under Xvfb: window, served page, command channel, security policy and close path
// (channel.e2e.ts: which frames may ask the host, bad requests, the web view's sandbox).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { APP_BINARY, hostCall, launchDesktop, makeSandbox, webProcessFiles, type DesktopApp } from "../support/desktop";
import { rememberFolder } from "../support/journalFolder";

async function innerSize(app: DesktopApp) {
  return app.browser.execute(() => [window.innerWidth, window.innerHeight]);
}

/**
 * The host acts in the journal folder only. The page keeps its journal in a remembered folder, so
 * the default folder, which the host also takes as the journal's, is left to the tests that call
 * the host directly; the documents folder holding it is named with a non-ASCII letter.
 */
function sandboxWithSpareFolder() {
  const sandbox = makeSandbox();
  const journal = path.join(sandbox.root, "journal");
  rememberFolder(sandbox, journal);
  fs.writeFileSync(path.join(sandbox.env.XDG_CONFIG_HOME!, "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documents é"\n');
  return { sandbox, journal, spare: path.join(sandbox.home, "Documents é", "Tarnvale") };
}

/** Reads a folder through the page's bridge twice, a file changed between: each text exactly as its bytes say. */
async function readsAsWritten(app: DesktopApp, root: string): Promise<void> {
  fs.rmSync(root, { recursive: true, force: true });
  const day = "journals/2024-06-01.md";
  // Each text decoded from its own bytes: a byte order mark kept, an empty file, a NUL, a newline of its own.
  const others = { "journals/2024-06-02.md": "\ufeffmarked\r\n", "journals/2024-06-03.md": "nul \u0000 read\n", "notebooks/é.md": "", "tarnvale.json": "\n" };
  for (const text of ["first é ✓ \u{1F600}\n", "second\n"]) {
    for (const [rel, content] of Object.entries({ ...others, [day]: text })) {
      fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
      fs.writeFileSync(path.join(root, rel), content);
    }
    expect(await hostCall(app.browser, "read_tree", { root })).toEqual({ value: { files: { ...others, [day]: text }, missing: false, unreadable: {} } });
  }
}

describe("desktop host", () => {
  let app: DesktopApp;
  let server: http.Server;
  let requests = 0;
  let remote = "";
  let journal = "";
  let spare = "";

  beforeAll(async () => {
    server = http.createServer((_, res) => {
      requests++;
      res.end("remote");
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    remote = `http://127.0.0.1:${(server.address() as { port: number }).port}/`;
    const folders = sandboxWithSpareFolder();
    ({ journal, spare } = folders);
    app = await launchDesktop(folders.sandbox);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.readyState)) === "complete");
  });

  afterAll(async () => {
    await app?.quit();
    server?.close();
  });

  it("opens one window titled Tarnvale at 1100 × 760 that cannot shrink below 720 × 520", async () => {
    expect(await app.browser.getTitle()).toBe("Tarnvale");
    expect(await app.browser.getWindowHandles()).toHaveLength(1);
    expect(await innerSize(app)).toEqual([1100, 760]);
    await app.browser.setWindowSize(500, 400).catch(() => {});
    await app.browser.pause(300);
    const [w, h] = await innerSize(app);
    expect(w).toBeGreaterThanOrEqual(720);
    expect(h).toBeGreaterThanOrEqual(520);
    await app.browser.setWindowSize(1100, 760).catch(() => {});
  });

  it("round-trips real files through the folder commands", async () => {
    const root = spare;
    const files = { "journals/2024-05-01.md": "day one\n", "notebooks/idea.md": "2024-05-01 — x\n\n", "tarnvale.json": "{}" };
    expect(await hostCall(app.browser, "write_files", { root, files })).toEqual({ value: null });
    expect(fs.readFileSync(path.join(root, "journals/2024-05-01.md"), "utf8")).toBe("day one\n");

    expect(await hostCall(app.browser, "read_tree", { root })).toEqual({ value: { files, missing: false, unreadable: {} } });

    expect(await hostCall(app.browser, "remove_files", { root, paths: ["notebooks/idea.md"] })).toEqual({ value: null });
    expect(fs.existsSync(path.join(root, "notebooks/idea.md"))).toBe(false);
    expect(fs.readdirSync(path.join(root, "journals"))).toEqual(["2024-05-01.md"]);
  });

  it("reads a tree in one message as it is now, and rejects with plain strings", async () => {
    // The web view's process carries the module whose door the bridge takes for a whole tree.
    expect(webProcessFiles(app)).toContain(path.resolve("build/host/page-extension/libtarnvale_page.so"));
    const root = spare;
    await readsAsWritten(app, root);
    expect(await hostCall(app.browser, "read_tree", {})).toEqual({ rejected: expect.stringContaining("`root`"), isError: false });
  });

  it("hands start-up's reads to the page once, and answers nothing at the fetched door it no longer has", async () => {
    // The page took the answer as it began; nothing is left to hand out.
    expect(await app.browser.execute(() => (window as unknown as { __tarnvaleHost: { startup(): unknown } }).__tarnvaleHost.startup())).toBe(null);
    const folder = journal;
    expect(await hostCall(app.browser, "load_settings")).toEqual({ value: { dataDir: folder } });
    // The folder readsAsWritten left as it was.
    const root = spare;
    const day = "journals/2024-06-01.md";
    fs.mkdirSync(path.join(folder, "journals"), { recursive: true });
    fs.writeFileSync(path.join(folder, "journals/2024-07-01.md"), "written since é\n");
    const files = { [day]: "written through the door\n" };
    // What used to be the fetched door is a path like any other that is no asset: the entry document.
    // As text: WebDriver would take an answer with an `error` member for its own failure.
    const answers = await app.browser.executeAsync((asked: string[], done: (r: string[]) => void) => {
      const answer = (url: string) => fetch(url, { cache: "no-store" }).then((r) => r.text().then((text) => `${r.headers.get("Content-Type")}\n${text}`));
      Promise.all(asked.map(answer)).then(done, (e) => done([String(e)]));
    }, [
      `/.host/startup?${encodeURIComponent("{}")}`,
      `/.host/read_tree?${encodeURIComponent(JSON.stringify({ root: folder }))}`,
      `/.host/write_files?${encodeURIComponent(JSON.stringify({ root, files }))}`,
    ]);
    expect(answers).toHaveLength(3);
    for (const answer of answers) {
      expect(answer).toMatch(/^text\/html/);
      expect(answer).toContain('<div id="root">');
      expect(answer).not.toContain("written since");
      expect(answer).not.toContain('"ok"');
    }
    expect(fs.readFileSync(path.join(root, day), "utf8")).toBe("second\n");
  });

  it("saves a text holding half of a surrogate pair, with U+FFFD in its place", async () => {
    const root = spare;
    const files = { "journals/2024-05-03.md": "half \ud83d pair\n", "journals/2024-05-04.md": "nul \u0000 kept\n" };
    expect(await hostCall(app.browser, "write_files", { root, files })).toEqual({ value: null });
    expect(fs.readFileSync(path.join(root, "journals/2024-05-03.md"), "utf8")).toBe("half \ufffd pair\n");
    expect(fs.readFileSync(path.join(root, "journals/2024-05-04.md"), "utf8")).toBe("nul \u0000 kept\n");
  });

  it("rejects with the plain error string itself", async () => {
    const root = spare;
    const bad = await hostCall(app.browser, "write_files", { root, files: { "../escape.md": "x" } });
    expect(bad).toEqual({ rejected: "Invalid journal path.", isError: false });
    expect(fs.existsSync(path.join(app.sandbox.root, "escape.md"))).toBe(false);

    const unknown = await hostCall(app.browser, "Read_Tree", { root });
    expect(typeof unknown.rejected).toBe("string");
    expect(unknown.rejected).toContain("not found");

    const mistyped = await hostCall(app.browser, "remove_files", { root, paths: "journals/a.md" });
    expect(mistyped.rejected).toContain("`paths`");
  });

  it("serves the entry document for a path that is not an asset", async () => {
    await app.browser.url("tarnvale://app/no/such/page");
    expect(await app.browser.getTitle()).toBe("Tarnvale");
    expect(await app.browser.execute(() => document.getElementById("root") !== null)).toBe(true);
    expect(await app.browser.execute(() => document.documentElement.spellcheck)).toBe(false);
  });

  it("refuses remote requests and navigation away from its origin", async () => {
    const fetched = await app.browser.executeAsync((url: string, done: (r: string) => void) => {
      fetch(url).then(
        () => done("loaded"),
        () => done("refused"),
      );
    }, remote);
    expect(fetched).toBe("refused");

    const before = await app.browser.getUrl();
    await app.browser.execute((url: string) => {
      window.location.href = url;
    }, remote);
    await app.browser.pause(500);
    expect(await app.browser.getUrl()).toBe(before);
    expect(requests).toBe(0);
  });

  it("ends with status 0 when the window is closed", async () => {
    await app.closeWindow();
    expect(await app.exitStatus()).toBe(0);
  });
});

describe("desktop host signals", () => {
  it("treats SIGTERM as a close request and exits with status 0", async () => {
    const app = await launchDesktop();
    try {
      await app.browser.waitUntil(async () => (await app.browser.execute(() => document.readyState)) === "complete");
      process.kill(app.pid(), "SIGTERM");
      expect(await app.exitStatus()).toBe(0);
    } finally {
      await app.quit();
    }
  });
});

describe("desktop host without its web view module", () => {
  it("exits at once with a plain message and a failure status, opening no window and writing nothing", () => {
    // The executable alone: no module beside it, none in ../lib/tarnvale/web-extension.
    const alone = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-alone-"));
    fs.mkdirSync(path.join(alone, "bin"));
    const binary = path.join(alone, "bin", "tarnvale");
    fs.copyFileSync(APP_BINARY, binary);
    fs.chmodSync(binary, 0o755);
    const sandbox = makeSandbox();
    try {
      const run = spawnSync(binary, [], { env: sandbox.env, encoding: "utf8", timeout: 20_000 });
      expect(run.signal).toBe(null);
      expect(run.status).toBe(101);
      expect(run.stdout).toBe("");
      expect(run.stderr).toBe(
        "error while running Tarnvale: its web view module libtarnvale_page.so is missing (looked in page-extension/ " +
          "beside the executable and in ../lib/tarnvale/web-extension/)\n",
      );
      // No settings folder, no lock file, no web view data.
      expect(fs.readdirSync(sandbox.home)).toEqual([]);
    } finally {
      sandbox.remove();
      fs.rmSync(alone, { recursive: true, force: true });
    }
  });
});
