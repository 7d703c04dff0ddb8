// The shared folder watched by the real app: the time from another program's write (a rename
// over the day file, as sync services write) to the new text shown in the editor, and the CPU
// the app spends while idle with the watcher on, against a bare page in the same host.
// Prints figures; asserts nothing.
import fs from "node:fs";
import path from "node:path";
import { APP_BINARY, launchDesktop, makeSandbox, type DesktopApp } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { todayKey } from "../model/index";
import { cpuTreeMs, figure, median, percentile, quitApp, shownAt } from "./support";

const ROUNDS = 20;
const IDLE_MS = 20_000;
const BARE_BINARY = path.join(path.dirname(APP_BINARY), "tarnvale_bare");

/** Both sides idle as a writer leaves them: the caret in the text field (its blink costs frames). */
async function idleCpu(app: DesktopApp): Promise<number> {
  await app.browser.execute(() => document.querySelector("textarea")?.focus());
  await app.browser.pause(3000);
  const before = cpuTreeMs(app.pid());
  await new Promise((r) => setTimeout(r, IDLE_MS));
  return ((cpuTreeMs(app.pid()) - before) / IDLE_MS) * 100;
}

async function main() {
  const display = await startXvfb();
  try {
    const sandbox = makeSandbox(display.name);
    const folder = path.join(sandbox.home, "Documents", "Tarnvale");
    const day = path.join(folder, "journals", `${todayKey()}.md`);
    fs.mkdirSync(path.dirname(day), { recursive: true });
    fs.writeFileSync(day, "before\n");
    const app = await launchDesktop(sandbox);
    try {
      await shownAt(app, "before\n");
      const latencies: number[] = [];
      for (let i = 0; i < ROUNDS; i++) {
        const text = `round ${i}: written by another program\n`;
        const shown = shownAt(app, text);
        const written = Date.now();
        fs.writeFileSync(`${day}.other-tmp`, text);
        fs.renameSync(`${day}.other-tmp`, day);
        latencies.push((await shown) - written);
        await app.browser.pause(200);
      }
      figure("outside write to text shown, median", median(latencies), "ms");
      figure("outside write to text shown, p95", percentile(latencies, 95), "ms");
      const appCpu = await idleCpu(app);
      const bare = await launchDesktop(makeSandbox(display.name), BARE_BINARY);
      let bareCpu: number;
      try {
        bareCpu = await idleCpu(bare);
      } finally {
        await quitApp(bare);
      }
      figure("idle CPU with the folder watched", appCpu, "%", { name: "bare page idle", value: bareCpu, unit: "%" });
    } finally {
      await quitApp(app);
    }
  } finally {
    display.stop();
  }
}

await main();
