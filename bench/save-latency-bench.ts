// How long a typed key lives only in memory, in the real app: keys are typed at a steady pace while
// this process reads the day's file every few milliseconds and notes when each key first reaches
// the disk. Steady typing (one key every 150 ms, never the quiet time a pause-only save waits for)
// is set against keys typed with a pause after each (400 ms apart), which the quiet-time save takes
// one by one. Also counts the saves per minute of steady typing. Prints figures; asserts nothing.
import fs from "node:fs";
import path from "node:path";
import { todayKey } from "../model/index";
import { launchDesktop, makeSandbox } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, fmt, quitApp } from "./support";

const STEADY_MS = 150;
const PAUSED_MS = 400;
const STEADY_SECONDS = Number(process.env.SAVE_LATENCY_SECONDS ?? 60);
const POLL_MS = 5;

const pause = (ms: number) => new Promise((r) => setTimeout(r, Math.max(0, ms)));

function percentile(values: readonly number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)]!;
}

interface Run {
  waits: number[];
  saves: number;
  seconds: number;
}

/** Types `count` keys `spacing` ms apart at the end of the day and times each key's way to the disk. */
async function typeAndWatch(browser: WebdriverIO.Browser, file: string, spacing: number, seconds: number): Promise<Run> {
  const before = fs.readFileSync(file, "utf8");
  const typedAt: number[] = [];
  const onDiskAt: number[] = [];
  let contents = before;
  let saves = 0;
  let typing = true;
  const watcher = (async () => {
    while (typing || onDiskAt.length < typedAt.length) {
      let now = contents;
      try {
        now = fs.readFileSync(file, "utf8");
      } catch {
        // between a save's rename and the read: look again
      }
      if (now !== contents) {
        saves++;
        contents = now;
        const keys = now.length - before.length;
        for (let k = onDiskAt.length; k < Math.min(keys, typedAt.length); k++) onDiskAt.push(Date.now());
      }
      await pause(POLL_MS);
    }
  })();
  const start = Date.now();
  for (let i = 0; Date.now() - start < seconds * 1000; i++) {
    typedAt.push(Date.now());
    await browser.keys("abcdefghij"[i % 10]!);
    await pause(start + (i + 1) * spacing - Date.now());
  }
  const elapsed = (Date.now() - start) / 1000;
  typing = false;
  await Promise.race([watcher, pause(10_000)]);
  return { waits: onDiskAt.map((at, k) => at - typedAt[k]!), saves, seconds: elapsed };
}

async function main() {
  const display = await startXvfb();
  const sandbox = makeSandbox(display.name);
  const folder = path.join(sandbox.root, "Journal");
  const day = path.join(folder, "journals", `${todayKey()}.md`);
  fs.mkdirSync(path.dirname(day), { recursive: true });
  fs.writeFileSync(day, "A steady run of keys:\n");
  const settings = path.join(sandbox.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json");
  fs.mkdirSync(path.dirname(settings), { recursive: true });
  fs.writeFileSync(settings, JSON.stringify({ dataDir: folder }));
  const app = await launchDesktop(sandbox);
  try {
    const editor = await app.browser.$("textarea.editor-face");
    await editor.waitForExist({ timeout: 60_000 });
    await editor.click();
    await app.browser.keys(["Control", "End"]);
    const paused = await typeAndWatch(app.browser, day, PAUSED_MS, 10);
    const steady = await typeAndWatch(app.browser, day, STEADY_MS, STEADY_SECONDS);
    const baseline = { name: `keys ${PAUSED_MS} ms apart, p95`, value: percentile(paused.waits, 95), unit: "ms" };
    console.log(
      `steady: ${steady.waits.length} keys over ${fmt(steady.seconds, 1)} s, time only in memory p50 ${fmt(percentile(steady.waits, 50))} ms, ` +
        `p95 ${fmt(percentile(steady.waits, 95))} ms, max ${fmt(Math.max(...steady.waits))} ms`,
    );
    console.log(`paused: ${paused.waits.length} keys, p50 ${fmt(percentile(paused.waits, 50))} ms, p95 ${fmt(baseline.value)} ms`);
    figure(`longest time a key stays only in memory, steady typing (one key every ${STEADY_MS} ms), p95`, percentile(steady.waits, 95), "ms", baseline);
    figure("saves per minute of steady typing", (steady.saves / steady.seconds) * 60, "saves", {
      name: `saves per minute of keys ${PAUSED_MS} ms apart`,
      value: (paused.saves / paused.seconds) * 60,
      unit: "saves",
    });
  } finally {
    await quitApp(app);
    display.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
