// The window's own shortcuts in the real app, pressed as real key events through the X server:
// Ctrl+Q and Ctrl+W close the app the way closing its window does, the last keys saved first.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, untilFrame } from "../support/journalFolder";

const DAY = `journals/${todayKey()}.md`;

/** The app's main window: its one visible window with a name. */
function mainWindow(app: DesktopApp): string {
  const xdotool = (...args: string[]) => execFileSync("xdotool", args, { env: app.sandbox.env, encoding: "utf8", timeout: 20_000 }).trim();
  const ids = xdotool("search", "--onlyvisible", "--pid", String(app.pid()), "").split("\n").filter(Boolean);
  const named = ids.find((id) => {
    try {
      return xdotool("getwindowname", id) !== "";
    } catch {
      return false;
    }
  });
  if (named === undefined) throw new Error("no window of the app");
  return named;
}

describe("the window's shortcuts", () => {
  it.each([["ctrl+q"], ["ctrl+w"]])("%s ends the app with status 0 after the last keys typed are saved", async (keys) => {
    const { sandbox, folder } = sandboxWithJournal({});
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await (await app.browser.$("textarea.editor-face")).click();
      // Typed and closed at once: nothing waits for the save's timer.
      await app.browser.keys("Last words");
      const id = mainWindow(app);
      execFileSync("xdotool", ["windowfocus", "--sync", id], { env: sandbox.env, timeout: 20_000 });
      execFileSync("xdotool", ["key", "--window", id, keys], { env: sandbox.env, timeout: 20_000 });
      expect(await app.exitStatus()).toBe(0);
      expect(fs.readFileSync(path.join(folder, DAY), "utf8")).toBe("Last words");
    } finally {
      await quitApp(app);
    }
  });
});
