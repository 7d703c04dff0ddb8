// The journal folder in the real app: first start, loading a large journal, saving edits and
// the final flush on close, all against real files in the sandbox.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { launchDesktop, makeSandbox, type DesktopApp } from "../support/desktop";
import { quitApp, readFolder, settingsPath, untilFrame } from "../support/journalFolder";

// Tests run from the repository root.
const MAKE_JOURNAL = path.resolve("scripts/make-journal.mjs");

function changedPaths(before: Record<string, string>, after: Record<string, string>): string[] {
  const paths = new Set([...Object.keys(before), ...Object.keys(after)]);
  return [...paths].filter((p) => before[p] !== after[p]).sort();
}

/**
 * What the rail shows of the loaded journal: the days of its year/month tree (every fold opened,
 * since a fold renders its days only while open) and the keyword count.
 */
async function counts(app: DesktopApp) {
  await (await app.browser.$(".journal-tree")).waitForExist({ timeout: 20_000 });
  return app.browser.executeAsync((done: (r: { days: number; keywords: number }) => void) => {
    let last = -1;
    const openNext = () => {
      const closed = document.querySelectorAll<HTMLElement>('.journal-tree [aria-expanded="false"]');
      const shown = document.querySelectorAll('.journal-tree [role="treeitem"]').length;
      // Done once nothing is closed and the last folds opened have rendered what they hold.
      const settled = closed.length === 0 && shown === last;
      last = shown;
      if (settled) {
        done({
          days: document.querySelectorAll('.journal-tree [role="treeitem"]:not([aria-expanded])').length,
          keywords: Number(/(\d+) keywords\./.exec(document.querySelector(".rail")?.textContent ?? "")?.[1] ?? -1),
        });
        return;
      }
      closed.forEach((row) => row.click());
      setTimeout(openNext, 200);
    };
    openNext();
  });
}

async function until(check: () => boolean, what: string, ms = 10_000) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

describe("journal folder", () => {
  it("first start remembers the default folder and writes nothing else", async () => {
    const app = await launchDesktop();
    try {
      // An empty journal's tree holds only today.
      expect(await counts(app)).toEqual({ days: 1, keywords: 0 });
      const file = settingsPath(app.sandbox);
      await until(() => fs.existsSync(file), "settings.json");
      const folder = path.join(app.sandbox.home, "Documents", "Tarnvale");
      expect(fs.readFileSync(file, "utf8")).toBe(`{\n  "dataDir": ${JSON.stringify(folder)}\n}`);
      expect(await app.browser.$(".rail-error").isExisting()).toBe(false);
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
      expect(fs.existsSync(folder)).toBe(false);
    } finally {
      await quitApp(app);
    }
  });

  it("loads a ten-year journal, saves an edit after the pause and files the open clip on close", async () => {
    const sandbox = makeSandbox();
    const folder = path.join(sandbox.root, "journal");
    execFileSync("node", [MAKE_JOURNAL, "--out", folder]);
    fs.mkdirSync(path.dirname(settingsPath(sandbox)), { recursive: true });
    fs.writeFileSync(settingsPath(sandbox), JSON.stringify({ dataDir: folder }));
    const original = readFolder(folder);
    const sidecar = JSON.parse(original["tarnvale.json"] as string) as { keywords: string[] };
    const today = todayKey();
    const written = Object.keys(original).filter((p) => p.startsWith("journals/")).map((p) => p.slice(9, 19));
    // The tree lists the written days up to today, and today even when it is not written.
    const days = new Set([...written.filter((d) => d <= today), today]).size;
    expect(sidecar.keywords).toContain("idea");

    const app = await launchDesktop(sandbox);
    try {
      // A journal this large is first shown from what its first frame needs; once the whole of it
      // is read, the frame takes input and the writing has the focus the day editor asked for.
      await untilFrame(app);
      expect(await app.browser.execute(() => [performance.getEntriesByName("tarnvale:preview").length, document.activeElement?.className])).toEqual([
        1,
        "editor-face",
      ]);
      expect(await counts(app)).toEqual({ days, keywords: sidecar.keywords.length });
      expect(await app.browser.$(".rail-error").isExisting()).toBe(false);

      const editor = await app.browser.$("textarea.editor-face");
      const dayFile = `journals/${today}.md`;
      await editor.addValue("Typed in the desktop test.");
      // Saves may land between keystrokes on a busy machine: wait for the whole text.
      const dayPath = path.join(folder, dayFile);
      await until(() => fs.existsSync(dayPath) && fs.readFileSync(dayPath, "utf8") === "Typed in the desktop test.", "the day file", 20_000);
      // Only the edited day was written: no other file, not even the sidecar.
      expect(changedPaths(original, readFolder(folder))).toEqual([dayFile]);

      await editor.addValue("\uE007/idea closing thought");
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
      const after = readFolder(folder);
      expect(after[dayFile]).toBe("Typed in the desktop test.\n/idea closing thought");
      expect(after["notebooks/idea.md"]?.endsWith(`${today} — closing thought\n\n`)).toBe(true);
      expect(JSON.parse(after["tarnvale.json"] as string).filed.at(-1)).toBe(`${today}\nidea\nclosing thought`);
      expect(changedPaths(original, after)).toEqual([dayFile, "notebooks/idea.md", "tarnvale.json"]);
    } finally {
      await quitApp(app);
    }
  });

  it("a damaged settings file: the page says so and nothing is written anywhere", async () => {
    const sandbox = makeSandbox();
    fs.mkdirSync(path.dirname(settingsPath(sandbox)), { recursive: true });
    fs.writeFileSync(settingsPath(sandbox), "{ damaged");
    const app = await launchDesktop(sandbox);
    try {
      expect(await counts(app)).toEqual({ days: 1, keywords: 0 });
      expect(await app.browser.$(".rail-error").getText()).toContain("Could not read the settings. Use Change folder to choose the journal folder.");
      await (await app.browser.$("textarea.editor-face")).addValue("Nowhere to go.");
      await app.browser.pause(600);
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
      expect(fs.readFileSync(settingsPath(sandbox), "utf8")).toBe("{ damaged");
      expect(fs.existsSync(path.join(sandbox.home, "Documents"))).toBe(false);
    } finally {
      await quitApp(app);
    }
  });
});
