// Steady typing in the real app is saved while it goes on: a crash (SIGKILL: a power cut, the
// out-of-memory killer) loses only the last moments, never the whole run of keys.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { killQuietly, launchDesktop } from "../support/desktop";
import { quitApp, sandboxWithJournal, untilFrame } from "../support/journalFolder";

const DAY = `journals/${todayKey()}.md`;
const pause = (ms: number) => new Promise((r) => setTimeout(r, Math.max(0, ms)));

describe("a crash while typing steadily", () => {
  it("keeps on disk everything typed more than 3 s before the kill", async () => {
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "Before the run.\n" });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys(["Control", "End"]);
      // One key every 150 ms for 5 s: never the quiet time a pause-only save waits for.
      const typed: Array<{ at: number; text: string }> = [];
      let text = "Before the run.\n";
      const start = Date.now();
      for (let i = 0; Date.now() - start < 5000; i++) {
        const key = "abcdefghij"[i % 10]!;
        await app.browser.keys(key);
        text += key;
        typed.push({ at: Date.now(), text });
        await pause(start + (i + 1) * 150 - Date.now());
      }
      killQuietly(app.pid());
      const killedAt = Date.now();
      const onDisk = fs.readFileSync(path.join(folder, DAY), "utf8");
      const mustHave = typed.filter(({ at }) => at < killedAt - 3000).at(-1)!.text;
      expect(onDisk.startsWith(mustHave), `on disk: ${JSON.stringify(onDisk)}, typed by 3 s before the kill: ${JSON.stringify(mustHave)}`).toBe(true);
      expect(text.startsWith(onDisk)).toBe(true);
    } finally {
      await quitApp(app);
    }
  });
});
