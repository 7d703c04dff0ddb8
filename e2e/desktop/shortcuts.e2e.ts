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

/** Presses keys in the app's main window as the X server delivers them. */
function press(app: DesktopApp, keys: string): void {
  const id = mainWindow(app);
  execFileSync("xdotool", ["windowfocus", "--sync", id], { env: app.sandbox.env, timeout: 20_000 });
  execFileSync("xdotool", ["key", "--window", id, keys], { env: app.sandbox.env, timeout: 20_000 });
}

/** The app's main window: its one visible window with a name. */
function mainWindow(app: DesktopApp): string {
  const xdotool = (...args: string[]) => execFileSync("xdotool", args, { env: app.sandbox.env, encoding: "utf8", timeout: 20_000 }).trim();
  // A window that goes away during a search makes xdotool fail (BadWindow): ask again.
  const search = (): string[] => {
    for (let attempt = 0; ; attempt++) {
      try {
        return xdotool("search", "--onlyvisible", "--pid", String(app.pid()), "").split("\n").filter(Boolean);
      } catch (error) {
        if (attempt >= 5) throw error;
      }
    }
  };
  const ids = search();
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
      press(app, keys);
      expect(await app.exitStatus()).toBe(0);
      expect(fs.readFileSync(path.join(folder, DAY), "utf8")).toBe("Last words");
    } finally {
      await quitApp(app);
    }
  });

  it("Ctrl+plus and Ctrl+minus step the text size, Ctrl+0 resets it, and the size is remembered for the next start", async () => {
    const { sandbox } = sandboxWithJournal({});
    // The page's width in CSS pixels shrinks as the text grows.
    const width = (app: DesktopApp) => app.browser.execute(() => window.innerWidth);
    const settle = async (app: DesktopApp, expected: number, what: string) => {
      await app.browser.waitUntil(async () => Math.abs((await width(app)) - expected) <= 1, { timeout: 10_000, timeoutMsg: what });
    };
    let app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      const full = await width(app);
      press(app, "ctrl+plus");
      press(app, "ctrl+equal");
      await settle(app, full / 1.25, "two steps up");
      press(app, "ctrl+minus");
      await settle(app, full / 1.1, "one step down");
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
      await app.quit({ keepSandbox: true });
      app = await launchDesktop(sandbox);
      await untilFrame(app);
      await settle(app, full / 1.1, "the size remembered");
      press(app, "ctrl+0");
      await settle(app, full, "reset");
      // The smallest size still lays the page out without a horizontal scroll.
      for (let i = 0; i < 4; i++) press(app, "ctrl+minus");
      await settle(app, full / 0.7, "the smallest size");
      expect(await app.browser.execute(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    } finally {
      await quitApp(app);
    }
  });
});
