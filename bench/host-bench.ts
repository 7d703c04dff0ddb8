// Host figures: executable size; start-up to the page's first script, to its first render and to
// the whole journal in the store (a large journal renders a preview first), with the ten-year journal, with an empty one and for a bare page in the same host and web view
// (build/host/tarnvale_bare); memory after load against that bare web view; read_tree on the ten-year
// journal against cat of the same files; and what durability costs: write_files (each file
// flushed to disk before its rename) against plain writes of the same files from node.
// Prints figures; asserts nothing.
import { execFileSync, execSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { APP_BINARY, launchDesktop, makeSandbox, type DesktopApp } from "../e2e/support/desktop";
import { defaultFolder, rememberFolder } from "../e2e/support/journalFolder";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, fmt, makeTenYearJournal, median, pssTreeKb, quitApp, timedHostCall, timeMs } from "./support";

const RUNS = 5;
const WRITE_FILES = 200;

// The same host and web view carrying a bare page: the baseline for start-up and memory.
const BARE_BINARY = path.join(path.dirname(APP_BINARY), "tarnvale_bare");

function strippedSize(binary: string): number {
  const out = path.join(os.tmpdir(), `tarnvale-stripped-${process.pid}`);
  execFileSync("strip", ["-o", out, binary]);
  const size = fs.statSync(out).size;
  fs.rmSync(out);
  return size;
}

function folderBytes(dir: string): number {
  let total = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) total += fs.statSync(path.join(entry.parentPath, entry.name)).size;
  }
  return total;
}

interface Startup {
  firstScript: number;
  firstRender: number;
  /** To the whole journal in the store (after a large journal's preview, later than the first render). */
  whole: number;
  pssMiB: number;
}

/** One launch: the times from process start to the page's first script and first paint, then memory. */
async function startOnce(display: string, journal: string | null, binary = APP_BINARY): Promise<{ app: DesktopApp; startup: Startup }> {
  const sandbox = makeSandbox(display);
  // The default journal folder: the page opens it when no folder is remembered.
  if (journal !== null) fs.cpSync(journal, defaultFolder(sandbox), { recursive: true });
  const app = await launchDesktop(sandbox, binary);
  const bare = binary === BARE_BINARY;
  const marks = async () =>
    app.browser.execute((bare: boolean) => {
      const script = performance.getEntriesByName("tarnvale:first-script")[0];
      // The page draws nothing before the frame renders with its journal (or a large journal's
      // preview), so the first contentful paint is the frame's first render.
      const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
      // The bare page has no journal: its whole is its first render.
      const whole = bare ? paint : performance.getEntriesByName("tarnvale:whole")[0];
      return script && paint && whole
        ? [performance.timeOrigin + script.startTime, performance.timeOrigin + paint.startTime, performance.timeOrigin + whole.startTime]
        : null;
    }, bare);
  await app.browser.waitUntil(async () => (await marks()) !== null, { timeout: 60_000, interval: 100 });
  const [script, paint, whole] = (await marks()) as [number, number, number];
  await app.browser.pause(1000);
  const at = (t: number) => t - app.startedAt;
  return { app, startup: { firstScript: at(script), firstRender: at(paint), whole: at(whole), pssMiB: pssTreeKb(app.pid()) / 1024 } };
}

/** Files the size of journal days, a different text each round so nothing is skipped as unchanged. */
function dayFiles(round: number): Record<string, string> {
  const files: Record<string, string> = {};
  for (let i = 0; i < WRITE_FILES; i++) {
    files[`journals/2020-${String(1 + (i % 12)).padStart(2, "0")}-${String(1 + Math.floor(i / 12)).padStart(2, "0")}.md`] =
      `round ${round} day ${i}\n${"Walked to the harbour and wrote down what the light did. ".repeat(30)}\n`;
  }
  return files;
}

function nodeWrite(root: string, files: Record<string, string>, durable: boolean) {
  for (const [rel, text] of Object.entries(files)) {
    const target = path.join(root, rel);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    if (!durable) {
      fs.writeFileSync(target, text);
      continue;
    }
    const fd = fs.openSync(`${target}.tmp`, "w");
    fs.writeSync(fd, text);
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    fs.renameSync(`${target}.tmp`, target);
  }
}

async function main() {
  const display = await startXvfb();
  const journal = makeTenYearJournal();
  try {
    const stripped = strippedSize(APP_BINARY);
    const page = folderBytes(path.resolve("build/page"));
    console.log(`stripped executable: ${fmt(stripped / 1024, 0)} KiB`);
    figure("stripped executable size", stripped / 1024, "KiB", { name: "the page it carries, uncompressed", value: page / 1024, unit: "KiB" });
    figure("stripped executable size", stripped / 1024, "KiB", { name: "the same host carrying a bare page", value: strippedSize(BARE_BINARY) / 1024, unit: "KiB" });

    const barePage: Startup[] = [];
    const empty: Startup[] = [];
    const full: Startup[] = [];
    const channelReads: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const bare = await startOnce(display.name, null, BARE_BINARY);
      await quitApp(bare.app);
      barePage.push(bare.startup);

      const fresh = await startOnce(display.name, null);
      await quitApp(fresh.app);
      empty.push(fresh.startup);

      const loaded = await startOnce(display.name, journal);
      try {
        full.push(loaded.startup);
        channelReads.push(await timedHostCall(loaded.app, "read_tree", { root: defaultFolder(loaded.app.sandbox) }));
      } finally {
        await quitApp(loaded.app);
      }
    }
    const m = (xs: Startup[], key: keyof Startup) => median(xs.map((x) => x[key]));
    console.log(`process start to first page script: median ${fmt(m(empty, "firstScript"))} ms over ${RUNS} runs (${empty.map((x) => fmt(x.firstScript, 0)).join(", ")}); bare page ${fmt(m(barePage, "firstScript"))} ms`);
    console.log(`memory after load, host and WebKit processes (PSS): median ${fmt(m(barePage, "pssMiB"))} MiB with a bare page, ${fmt(m(empty, "pssMiB"))} MiB with an empty journal, ${fmt(m(full, "pssMiB"))} MiB with the ten-year journal`);
    const bareRender = { name: "bare page in the same web view", value: m(barePage, "firstRender"), unit: "ms" };
    figure("start-up to first render, ten-year journal", m(full, "firstRender"), "ms", { name: "same app, empty journal", value: m(empty, "firstRender"), unit: "ms" });
    figure("start-up to first render, ten-year journal", m(full, "firstRender"), "ms", bareRender);
    figure("start-up to first render, empty journal", m(empty, "firstRender"), "ms", bareRender);
    // The first render of a journal this large is its preview, taking no input until the rest is read.
    figure("start-up to the whole journal taking input, ten-year journal", m(full, "whole"), "ms", bareRender);
    figure("start-up to the whole journal taking input, ten-year journal", m(full, "whole"), "ms", { name: "same app, empty journal", value: m(empty, "whole"), unit: "ms" });
    const bareMemory = { name: "bare web view (bare page, same host)", value: m(barePage, "pssMiB"), unit: "MiB" };
    figure("memory after load (PSS, all processes), ten-year journal", m(full, "pssMiB"), "MiB", bareMemory);
    figure("memory after load (PSS, all processes), empty journal", m(empty, "pssMiB"), "MiB", bareMemory);

    const catTimes: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      catTimes.push(timeMs(() => execSync(`cat "${journal}"/tarnvale.json "${journal}"/journals/*.md "${journal}"/notebooks/*.md > /dev/null`)));
    }
    const cat = median(catTimes);
    const channel = median(channelReads);
    console.log(`read_tree through the page's channel: median ${fmt(channel)} ms; cat of the same files: ${fmt(cat)} ms; ratio ${fmt(channel / cat, 2)}`);
    figure("read_tree of the ten-year journal through the channel", channel, "ms", { name: "cat of the same files", value: cat, unit: "ms" });

    // ---- the cost of durability and of one save ----
    // The host writes only in a journal folder: the default one here, while the page keeps its
    // journal in a remembered one and does not react to these writes.
    const sandbox = makeSandbox(display.name);
    rememberFolder(sandbox, path.join(sandbox.root, "journal"));
    const app = await launchDesktop(sandbox);
    try {
      const root = defaultFolder(sandbox);
      const plainRoot = path.join(app.sandbox.root, "plain");
      const hostTimes: number[] = [];
      const plainTimes: number[] = [];
      const durableTimes: number[] = [];
      const saveTimes: number[] = [];
      const saveNode: number[] = [];
      const day = "journals/2026-12-14.md";
      const dayText = fs.readFileSync(path.join(journal, day), "utf8");
      for (let round = 0; round < RUNS; round++) {
        const files = dayFiles(round);
        hostTimes.push(await timedHostCall(app, "write_files", { root, files }));
        plainTimes.push(timeMs(() => nodeWrite(plainRoot, files, false)));
        durableTimes.push(timeMs(() => nodeWrite(plainRoot, files, true)));
        const save = { [day]: `${dayText}${"x".repeat(round + 1)}` };
        saveTimes.push(await timedHostCall(app, "write_files", { root, files: save }));
        saveNode.push(timeMs(() => nodeWrite(plainRoot, save, false)));
      }
      const bytes = Buffer.byteLength(Object.values(dayFiles(0)).join(""));
      console.log(`write_files of ${WRITE_FILES} day files (${fmt(bytes / 1024, 0)} KiB): median ${fmt(median(hostTimes))} ms through the host; node writeFileSync ${fmt(median(plainTimes))} ms; node with fsync and rename ${fmt(median(durableTimes))} ms`);
      figure(`write_files of ${WRITE_FILES} day files through the host (durable)`, median(hostTimes), "ms", { name: "plain writes of the same files from node", value: median(plainTimes), unit: "ms" });
      figure(`write_files of ${WRITE_FILES} day files through the host (durable)`, median(hostTimes), "ms", { name: "node writes with fsync and rename", value: median(durableTimes), unit: "ms" });
      figure("one save of a changed day through the host", median(saveTimes), "ms", { name: "plain write of the same file from node", value: median(saveNode), unit: "ms" });
    } finally {
      await quitApp(app);
    }
  } finally {
    fs.rmSync(journal, { recursive: true, force: true });
    display.stop();
  }
}

await main();
process.exit(0);
