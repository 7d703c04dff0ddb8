// The Debian package as a user gets it: its control fields and files, the desktop entry and
// metainfo it ships, and the packaged executable started from the entry's command under Xvfb.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { gunzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { childProcesses, launchDesktop, makeSandbox, webProcessFiles, type DesktopApp } from "../support/desktop";

const APP_ID = "com.fenwold.tarnvale";
const HICOLOR_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];

function run(command: string, args: string[], env?: NodeJS.ProcessEnv, input?: string): string {
  return execFileSync(command, args, { encoding: "utf8", env, input, stdio: [input === undefined ? "ignore" : "pipe", "pipe", "pipe"] });
}

/** Width and height from a PNG's header. */
function pngSize(file: string): [number, number] {
  const header = fs.readFileSync(file).subarray(0, 24);
  expect(header.subarray(1, 4).toString("latin1")).toBe("PNG");
  return [header.readUInt32BE(16), header.readUInt32BE(20)];
}

/** The keys of a desktop entry's main group. */
function desktopEntry(file: string): Map<string, string> {
  const entry = new Map<string, string>();
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const match = /^([A-Za-z0-9-]+)=(.*)$/.exec(line);
    if (match) entry.set(match[1]!, match[2]!);
  }
  return entry;
}

/** One pixel of a _NET_WM_ICON image (ARGB cardinals after width and height) as [r, g, b, a]. */
function pixel(icon: number[], x: number, y: number): number[] {
  const argb = icon[2 + y * icon[0]! + x]!;
  return [(argb >>> 16) & 255, (argb >>> 8) & 255, argb & 255, argb >>> 24];
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

describe("Debian package", () => {
  let work: string;
  let deb: string;
  let root: string;

  beforeAll(() => {
    // Built into a folder of its own so runs never share CPack's staging area.
    work = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-package-"));
    run("cpack", ["--config", path.resolve("build/host/CPackConfig.cmake"), "-B", work]);
    const arch = run("dpkg", ["--print-architecture"]).trim();
    deb = path.join(work, `tarnvale_0.1.0_${arch}.deb`);
    root = path.join(work, "root");
    run("dpkg", ["-x", deb, root]);
  }, 180_000);

  afterAll(() => fs.rmSync(work, { recursive: true, force: true }));

  it("declares its name, version, description and runtime dependencies", () => {
    const field = (name: string) => run("dpkg-deb", ["--field", deb, name]).trim();
    expect(field("Package")).toBe("tarnvale");
    expect(field("Version")).toBe("0.1.0");
    // Debian's synopsis leaves out the article that the app's own description starts with.
    expect(field("Description").split("\n")[0]).toBe("local journal with no account");
    expect(field("Maintainer")).toBe("The Tarnvale developers <tarnvale@fenwold.com>");
    const depends = field("Depends")
      .split(",")
      .map((d) => d.trim().split(/[ (]/)[0]);
    // bubblewrap and xdg-dbus-proxy: WebKit's sandbox for the web view's process.
    expect(depends).toEqual(
      expect.arrayContaining(["libwebkit2gtk-4.1-0", "libgtk-3-0", "libbrotli1", "xdg-utils", "bubblewrap", "xdg-dbus-proxy"]),
    );
    // The faces for the scripts and emoji that the page's own Latin faces lack.
    expect(field("Recommends")).toBe("fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji");
    // The sync service the README shows for one journal on several computers: suggested, never required.
    expect(field("Suggests")).toBe("syncthing");
  });

  it("ships the executable, its web view module, desktop entry, metainfo, every icon, the manual page and the docs under /usr, nothing else", () => {
    const listing = run("dpkg-deb", ["--contents", deb]).trim().split("\n");
    const files = listing.filter((l) => !l.startsWith("d")).map((l) => l.split(/\s+/).slice(5).join(" ").replace(/^\./, ""));
    const expected = [
      "/usr/bin/tarnvale",
      "/usr/lib/tarnvale/web-extension/libtarnvale_page.so",
      `/usr/share/applications/${APP_ID}.desktop`,
      `/usr/share/metainfo/${APP_ID}.metainfo.xml`,
      ...HICOLOR_SIZES.map((s) => `/usr/share/icons/hicolor/${s}x${s}/apps/${APP_ID}.png`),
      `/usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
      "/usr/share/doc/tarnvale/copyright",
      "/usr/share/doc/tarnvale/changelog.gz",
      "/usr/share/man/man1/tarnvale.1.gz",
    ];
    expect(files.sort()).toEqual(expected.sort());
    expect(listing.find((l) => l.endsWith("./usr/bin/tarnvale"))).toMatch(/^-rwxr-xr-x root\/root /);
    expect(listing.find((l) => l.endsWith("./usr/lib/tarnvale/web-extension/libtarnvale_page.so"))).toMatch(/^-rw-r--r-- root\/root /);

    for (const s of HICOLOR_SIZES) {
      expect(pngSize(path.join(root, `usr/share/icons/hicolor/${s}x${s}/apps/${APP_ID}.png`))).toEqual([s, s]);
    }
    expect(fs.readFileSync(path.join(root, `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`), "utf8")).toContain("<svg");
  });

  it("ships the licence in Debian's machine-readable copyright format", () => {
    const copyright = fs.readFileSync(path.join(root, "usr/share/doc/tarnvale/copyright"), "utf8");
    const [header, files, licence] = copyright.split("\n\n");
    expect(header).toMatch(/^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/\n/);
    expect(files).toBe("Files: *\nCopyright: 2026 The Tarnvale developers\nLicense: MIT");
    // The stanza's text is the LICENSE file's, each line indented, empty lines as " .".
    const text = fs.readFileSync("LICENSE", "utf8").split("\n\n").slice(2).join("\n\n").trimEnd();
    expect(licence?.trimEnd()).toBe(`License: MIT\n${text.replace(/^/gm, " ").replaceAll(/^ $/gm, " .")}`);
  });

  it("ships a changelog whose newest entry is the package's version", () => {
    const changelog = gunzipSync(fs.readFileSync(path.join(root, "usr/share/doc/tarnvale/changelog.gz"))).toString("utf8");
    const parsed = run("dpkg-parsechangelog", ["--file", "-", "--show-field", "Version"], undefined, changelog).trim();
    expect(parsed).toBe(run("dpkg-deb", ["--field", deb, "Version"]).trim());
  });

  it("ships a manual page that renders cleanly and covers every option, file and variable the help names", () => {
    const page = path.join(root, "usr/share/man/man1/tarnvale.1.gz");
    const rendered = spawnSync("man", ["--warnings", "-l", page], { encoding: "utf8", env: { ...process.env, MANWIDTH: "80", LC_ALL: "C.UTF-8" } });
    expect(rendered.stderr).toBe("");
    expect(rendered.status).toBe(0);
    const text = rendered.stdout.replace(/‐\n\s*/g, "").replace(/\s+/g, " ");
    expect(text).toMatch(/^TARNVALE\(1\) .*NAME tarnvale - /);
    const help = run(path.join(root, "usr/bin/tarnvale"), ["--help"]);
    const named = [...help.matchAll(/((?<![\w-])--?[a-z][a-z-]*|[A-Z][A-Z_]{3,}|~\/[\w./-]+)/g)].map((m) => m[1]!);
    expect(named).toEqual(expect.arrayContaining(["--help", "--version", "TARNVALE_GPU_COMPOSITING", "XDG_CONFIG_HOME"]));
    for (const name of new Set(named)) expect(text, name).toContain(name);
  });

  it("ships a valid desktop entry and metainfo that name the shipped command and icon", () => {
    const entryFile = path.join(root, `usr/share/applications/${APP_ID}.desktop`);
    const validated = spawnSync("desktop-file-validate", [entryFile], { encoding: "utf8" });
    expect(validated.stdout + validated.stderr).toBe("");
    expect(validated.status).toBe(0);

    const metainfo = path.join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`);
    const checked = spawnSync("appstreamcli", ["validate", "--no-net", "--pedantic", metainfo], { encoding: "utf8" });
    expect(checked.status, checked.stdout + checked.stderr).toBe(0);
    const xml = fs.readFileSync(metainfo, "utf8");
    expect(xml).toContain(`<id>${APP_ID}</id>`);
    expect(xml).toContain(`<launchable type="desktop-id">${APP_ID}.desktop</launchable>`);

    const entry = desktopEntry(entryFile);
    expect(entry.get("Name")).toBe("Tarnvale");
    expect(entry.get("Comment")).toBe("A local journal with no account");
    expect(entry.get("Terminal")).toBe("false");
    expect(entry.get("Icon")).toBe(APP_ID);
    expect(fs.statSync(path.join(root, "usr/bin", entry.get("Exec")!.split(" ")[0]!)).mode & 0o111).toBeTruthy();
  });

  describe("the packaged executable, started from the entry's command", () => {
    let app: DesktopApp;
    let entry: Map<string, string>;

    beforeAll(async () => {
      entry = desktopEntry(path.join(root, `usr/share/applications/${APP_ID}.desktop`));
      app = await launchDesktop(makeSandbox(), path.join(root, "usr/bin", entry.get("Exec")!.split(" ")[0]!));
    });

    afterAll(async () => {
      if (!app) return;
      // The app and WebKit's helper processes write into the sandbox until they end: let them end first.
      const processes = [app.pid(), ...childProcesses(app.pid())];
      await app.closeWindow();
      const deadline = Date.now() + 15_000;
      while (processes.some(alive) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
      await app.quit();
    });

    it("shows the journal page in a window that carries the app's icon and the entry's class", async () => {
      await app.browser.waitUntil(
        async () => app.browser.execute(() => document.querySelector('#root textarea[aria-label^="Journal"]') !== null),
        { timeout: 20_000, timeoutMsg: "the journal page did not render" },
      );
      expect(await app.browser.getTitle()).toBe("Tarnvale");
      // The web view's process found the app's module where the package put it.
      expect(webProcessFiles(app)).toContain(path.join(root, "usr/lib/tarnvale/web-extension/libtarnvale_page.so"));

      const env = app.sandbox.env;
      let window = "";
      await app.browser.waitUntil(() => {
        const found = spawnSync("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(app.pid()), "--name", "^Tarnvale$"], {
          encoding: "utf8",
          env,
        });
        window = found.stdout.trim();
        return window !== "";
      }, { timeoutMsg: "no visible window titled Tarnvale belongs to the app" });
      expect(window.split("\n")).toHaveLength(1);

      // WM_CLASS(STRING) = "instance", "class": the launcher ties the window to the entry by the class.
      const wmClass = /= "(.*)", "(.*)"/.exec(run("xprop", ["-id", window, "WM_CLASS"], env))!;
      expect(wmClass[2]).toBe(entry.get("StartupWMClass"));
      expect(wmClass[1]).toBe(APP_ID);

      const icon = run("xprop", ["-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"], env)
        .split("=")[1]!
        .split(",")
        .map(Number);
      expect(icon.slice(0, 2)).toEqual([32, 32]);
      expect(icon).toHaveLength(2 + 32 * 32);
      expect(pixel(icon, 0, 0)[3]).toBe(0); // outside the rounded corner
      expect(pixel(icon, 3, 16)).toEqual([0x1c, 0x19, 0x16, 255]); // the dark square
      expect(pixel(icon, 12, 8)).toEqual([0xf3, 0xef, 0xe4, 255]); // the sheet
      expect(pixel(icon, 15, 15)).toEqual([0x1f, 0x6f, 0x66, 255]); // the stroke across it
    });

    it("answers --help and --version beside the running app, which holds the instance lock", () => {
      const tarnvale = path.join(root, "usr/bin/tarnvale");
      for (const flag of ["--help", "--version"]) {
        const answer = spawnSync(tarnvale, [flag], { env: app.sandbox.env, encoding: "utf8", timeout: 20_000 });
        expect(answer.stderr, flag).toBe("");
        expect(answer.status, flag).toBe(0);
        expect(answer.stdout, flag).toMatch(flag === "--help" ? /^Usage: tarnvale / : /^Tarnvale 0\.1\.0\n$/);
      }
    });
  });

  it("reads its command line before the display, the settings folder or the lock", () => {
    const tarnvale = path.join(root, "usr/bin/tarnvale");
    const sandbox = makeSandbox();
    try {
      const env = { ...sandbox.env };
      delete env.DISPLAY;
      delete env.WAYLAND_DISPLAY;
      const version = `Tarnvale ${run("dpkg-deb", ["--field", deb, "Version"]).trim()}\n`;
      const tryHelp = "Try 'tarnvale --help' for more information.\n";
      const cases: { args: string[]; status: number; stdout: string | RegExp; stderr: string }[] = [
        { args: ["--version"], status: 0, stdout: version, stderr: "" },
        { args: ["--help"], status: 0, stdout: /^Usage: tarnvale \[OPTION\.\.\.\]\n[^]*See tarnvale\(1\) for more\.\n$/, stderr: "" },
        { args: ["-h", "--automation"], status: 0, stdout: /^Usage: tarnvale /, stderr: "" },
        { args: ["--bogus"], status: 2, stdout: "", stderr: `tarnvale: unknown option '--bogus'\n${tryHelp}` },
        { args: ["notes.md"], status: 2, stdout: "", stderr: `tarnvale: unexpected argument 'notes.md'\n${tryHelp}` },
        // Without the options above it does try to open the window.
        { args: [], status: 101, stdout: "", stderr: "error while running Tarnvale: cannot open the display\n" },
      ];
      for (const c of cases) {
        const answer = spawnSync(tarnvale, c.args, { env, encoding: "utf8", timeout: 20_000 });
        const named = c.args.join(" ") || "(no arguments)";
        expect(answer.status, named).toBe(c.status);
        if (typeof c.stdout === "string") expect(answer.stdout, named).toBe(c.stdout);
        else expect(answer.stdout, named).toMatch(c.stdout);
        expect(answer.stderr, named).toBe(c.stderr);
      }
      // Nothing written under the home: no settings folder, no lock file, no web view data.
      expect(fs.readdirSync(sandbox.home)).toEqual([]);
    } finally {
      sandbox.remove();
    }
  });
});

describe("packaging icon set", () => {
  const icons = path.resolve("build/host/icons");

  it("holds the PNGs, the .ico and the .icns at their sizes", () => {
    expect(pngSize(path.join(icons, "32x32.png"))).toEqual([32, 32]);
    expect(pngSize(path.join(icons, "128x128.png"))).toEqual([128, 128]);
    expect(pngSize(path.join(icons, "128x128@2x.png"))).toEqual([256, 256]);

    const ico = [...run("icotool", ["--list", path.join(icons, "icon.ico")]).matchAll(/--width=(\d+) --height=(\d+)/g)];
    expect(ico.map((m) => Number(m[1]))).toEqual([16, 24, 32, 48, 64, 256]);
    expect(ico.every((m) => m[1] === m[2])).toBe(true);

    const icns = [...run("icns2png", ["--list", path.join(icons, "icon.icns")]).matchAll(/'(\w{4})' (\d+)x\2 32-bit icon/g)];
    expect(icns.map((m) => Number(m[2]))).toEqual([16, 32, 48, 128, 256, 512, 1024]);
  });
});
