// Small helpers shared by the benchmarks: statistics, the ten-year journal, memory readings.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { makeSandbox, type DesktopApp, type Sandbox } from "../e2e/support/desktop";

/** A sandbox for the real app whose remembered journal folder holds the files (folder-relative paths). */
export function sandboxOnFiles(display: string, files: Record<string, string>): Sandbox {
  const sandbox = makeSandbox(display);
  const folder = path.join(sandbox.root, "journal");
  for (const [file, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.writeFileSync(path.join(folder, file), text);
  }
  const settings = path.join(sandbox.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json");
  fs.mkdirSync(path.dirname(settings), { recursive: true });
  fs.writeFileSync(settings, JSON.stringify({ dataDir: folder }));
  return sandbox;
}

export function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid]! : (s[mid - 1]! + s[mid]!) / 2;
}

export function percentile(xs: number[], p: number): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]!;
}

export function timeMs(fn: () => void): number {
  const t = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - t) / 1e6;
}

/**
 * Writes the ten-year journal with the project's generator (extra arguments passed on) and returns
 * its folder. Benchmarks run from the repository root (make, npm and tsx all start them there).
 */
export function makeTenYearJournal(extra: string[] = []): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-bench-journal-"));
  const tool = path.resolve("scripts/make-journal.mjs");
  const summary = execFileSync(process.execPath, [tool, "--out", dir, ...extra], { encoding: "utf8" }).trim();
  console.log(`journal: ${summary}`);
  return dir;
}

/** What read_tree answers for a folder: the sidecar and the .md files of journals/ and notebooks/. */
export function readJournalFiles(root: string): Record<string, string> {
  const files: Record<string, string> = {};
  const sidecar = path.join(root, "tarnvale.json");
  if (fs.existsSync(sidecar)) files["tarnvale.json"] = fs.readFileSync(sidecar, "utf8");
  for (const dir of ["journals", "notebooks"]) {
    for (const name of fs.readdirSync(path.join(root, dir))) {
      if (name.endsWith(".md")) files[`${dir}/${name}`] = fs.readFileSync(path.join(root, dir, name), "utf8");
    }
  }
  return files;
}

/** Proportional memory (PSS, MiB) of a process and each of its descendants, by process name. */
export function pssByProcessMiB(pid: number): Record<string, number> {
  const out: Record<string, number> = {};
  const visit = (p: number) => {
    try {
      const name = fs.readFileSync(`/proc/${p}/comm`, "utf8").trim();
      out[name] = Math.round((out[name] ?? 0) + pssTreeKb(p, false) / 1024);
      fs.readFileSync(`/proc/${p}/task/${p}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number).forEach(visit);
    } catch {
      // the process ended meanwhile
    }
  };
  visit(pid);
  return out;
}

/** Total proportional memory (PSS, kB) of a process and (unless `descendants` is false) all its descendants. */
export function pssTreeKb(pid: number, descendants = true): number {
  const children = (p: number): number[] => {
    try {
      return fs
        .readFileSync(`/proc/${p}/task/${p}/children`, "utf8")
        .trim()
        .split(/\s+/)
        .filter(Boolean)
        .map(Number);
    } catch {
      return [];
    }
  };
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop()!;
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8"));
      total += Number(m?.[1] ?? 0);
    } catch {
      // the process ended meanwhile
    }
    if (descendants) stack.push(...children(p));
  }
  return total;
}

export const fmt = (n: number, digits = 1) => n.toFixed(digits);

export interface Measure {
  name: string;
  value: number;
  unit: string;
}

/**
 * Prints one figure in the line form scripts/bench-report.mjs collects into docs/PERFORMANCE.md:
 *   FIGURE <name> | <value> <unit> | baseline <name> <value> <unit> | ratio <x>
 * The baseline is measured in the same run; the ratio is value / baseline.
 */
export function figure(name: string, value: number, unit: string, baseline?: Measure): void {
  const shown = (n: number) => (Math.abs(n) >= 100 ? n.toFixed(0) : Math.abs(n) >= 1 || n === 0 ? n.toFixed(2) : n.toPrecision(3));
  let line = `FIGURE ${name} | ${shown(value)} ${unit}`;
  if (baseline !== undefined) {
    const ratio = baseline.value === 0 ? "n/a" : shown(value / baseline.value);
    line += ` | baseline ${baseline.name} ${shown(baseline.value)} ${baseline.unit} | ratio ${ratio}`;
  }
  console.log(line);
}

type Invoke = { invoke(c: string, a: unknown): Promise<unknown> };

/** Times one host command inside the page, so a large answer is not also carried back through WebDriver. */
export async function timedHostCall(app: DesktopApp, cmd: string, args: unknown): Promise<number> {
  const r = (await app.browser.executeAsync(
    (cmd: string, args: unknown, done: (r: unknown) => void) => {
      const host = (window as unknown as { __tarnvaleHost: Invoke }).__tarnvaleHost;
      const t0 = performance.now();
      host.invoke(cmd, args).then(
        () => done({ ms: performance.now() - t0 }),
        (e) => done({ error: String(e) }),
      );
    },
    cmd,
    args,
  )) as { ms?: number; error?: string };
  if (r.error !== undefined) throw new Error(`${cmd}: ${r.error}`);
  return r.ms!;
}

/** Epoch ms at which the day editor first shows `text` (polled every animation frame in the page). */
export function shownAt(app: DesktopApp, text: string): Promise<number> {
  return app.browser.executeAsync((text: string, done: (at: number) => void) => {
    const check = () => {
      const field = document.querySelector<HTMLTextAreaElement>("textarea.editor-face");
      if (field?.value === text) done(performance.timeOrigin + performance.now());
      else requestAnimationFrame(check);
    };
    check();
  }, text) as Promise<number>;
}

/** Ends the app; a helper process still writing its cache may keep its home from being removed at once. */
export async function quitApp(app: DesktopApp): Promise<void> {
  try {
    await app.quit();
  } catch {
    await new Promise((r) => setTimeout(r, 3000));
    fs.rmSync(app.sandbox.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/** CPU time (user + system, ms) used so far by a process and all its descendants. */
export function cpuTreeMs(pid: number): number {
  const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;
  let ticks = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop()!;
    try {
      // Fields after the command name (which may hold spaces) start at the state, field 3.
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
      const children = fs.readFileSync(`/proc/${p}/task/${p}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
      stack.push(...children);
    } catch {
      // the process ended meanwhile
    }
  }
  return (ticks * 1000) / ticksPerSecond;
}

/** Records, for every key press, the time from key-down to the end of the next frame. */
export const KEY_FRAME_PROBE = String.raw`
window.__keyFrames = [];
window.addEventListener("keydown", () => {
  const start = performance.now();
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => window.__keyFrames.push(performance.now() - start);
    channel.port2.postMessage(0);
  });
}, true);
`;

// A host object for the browser page: the journal's files for reading, every write accepted.
export const STAND_IN_HOST_SCRIPT = String.raw`
window.__tarnvaleHost = {
  invoke(cmd) {
    if (cmd === "load_settings") return Promise.resolve({ dataDir: "/bench/journal" });
    if (cmd === "read_tree") return fetch("/bench-tree.json").then((r) => r.json());
    if (cmd === "write_files" || cmd === "remove_files") return Promise.resolve({ changed: [] });
    return Promise.resolve(null);
  },
  onCloseRequested() { return () => {}; },
  onFolderChanged() { return () => {}; },
  destroy() { return Promise.resolve(); },
};
`;

/** The served app in a new Chromium context at 1100 × 760, its stand-in host answering read_tree with `tree` (JSON text). */
export async function openOnStandInHost(browser: Browser, url: string, tree: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  await context.addInitScript({ content: STAND_IN_HOST_SCRIPT });
  await context.route("**/bench-tree.json", (route) => route.fulfill({ contentType: "application/json", body: tree }));
  const page = await context.newPage();
  await page.goto(url);
  return page;
}
