// Host figures: executable size, start-up to the page's first script, memory after load, and
// read_tree on the ten-year journal against cat of the same files. Prints figures; asserts nothing.
import { execFileSync, execSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { APP_BINARY, launchDesktop, makeSandbox } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { fmt, makeTenYearJournal, median, pssTreeKb } from "./support";

const RUNS = 5;

function strippedSize(): number {
  const out = path.join(os.tmpdir(), `tarnvale-stripped-${process.pid}`);
  execFileSync("strip", ["-o", out, APP_BINARY]);
  const size = fs.statSync(out).size;
  fs.rmSync(out);
  return size;
}

async function main() {
  const display = await startXvfb();
  const journal = makeTenYearJournal();
  try {
    console.log(`stripped executable: ${fmt(strippedSize() / 1024, 0)} KiB`);

    const startups: number[] = [];
    const memories: number[] = [];
    const channelReads: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const app = await launchDesktop(makeSandbox(display.name));
      try {
        await app.browser.waitUntil(async () =>
          app.browser.execute(() => performance.getEntriesByName("tarnvale:first-script").length > 0),
        );
        const firstScript = await app.browser.execute(
          () => performance.timeOrigin + performance.getEntriesByName("tarnvale:first-script")[0]!.startTime,
        );
        startups.push(firstScript - app.startedAt);
        await app.browser.pause(1000);
        memories.push(pssTreeKb(app.pid()) / 1024);
        // Timed inside the page so the 7 MB answer is not also carried back through WebDriver.
        const r = (await app.browser.executeAsync((root: string, done: (r: unknown) => void) => {
          const host = (window as unknown as { __tarnvaleHost: { invoke(c: string, a: unknown): Promise<{ files: object }> } }).__tarnvaleHost;
          const t0 = performance.now();
          host.invoke("read_tree", { root }).then(
            (tree) => done({ ms: performance.now() - t0, files: Object.keys(tree.files).length }),
            (e) => done({ error: String(e) }),
          );
        }, journal)) as { ms?: number; files?: number; error?: string };
        if (r.error !== undefined) throw new Error(r.error);
        channelReads.push(r.ms!);
      } finally {
        await app.quit();
      }
    }
    console.log(`process start to first page script: median ${fmt(median(startups))} ms over ${RUNS} runs (${startups.map((x) => fmt(x, 0)).join(", ")})`);
    console.log(`memory after load, host and WebKit processes (PSS): median ${fmt(median(memories))} MiB`);

    const catTimes: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const t = process.hrtime.bigint();
      execSync(`cat "${journal}"/tarnvale.json "${journal}"/journals/*.md "${journal}"/notebooks/*.md > /dev/null`);
      catTimes.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    const cat = median(catTimes);
    const channel = median(channelReads);
    console.log(`read_tree through the page's channel: median ${fmt(channel)} ms; cat of the same files: ${fmt(cat)} ms; ratio ${fmt(channel / cat, 2)}`);
  } finally {
    fs.rmSync(journal, { recursive: true, force: true });
    display.stop();
  }
}

await main();
process.exit(0);
