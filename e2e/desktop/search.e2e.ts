// The journal's search in the real app over the ten-year journal: Ctrl+F, a query without its
// accent, the count of what it finds, the keys through the results, a day opened with its first
// hit selected, and back to the results where they were.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { Key } from "webdriverio";
import { afterEach, describe, expect, it } from "vitest";
import { fullDateLabel, todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, readFolder, sandboxWithJournal, untilFrame } from "../support/journalFolder";

const MAKE_JOURNAL = path.resolve("scripts/make-journal.mjs");

/** Accents and case dropped the plain way, to count independently of the app. */
const plain = (text: string) => text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

describe("journal search", () => {
  it("finds a word written with an accent in the ten-year journal and opens its hit", async () => {
    const { sandbox, folder } = sandboxWithJournal({});
    execFileSync(process.execPath, [MAKE_JOURNAL, "--out", folder]);
    const files = readFolder(folder);
    const today = todayKey();
    const days = Object.entries(files)
      .filter(([file]) => file.startsWith("journals/") && file.slice(9, 19) <= today)
      .map(([file, text]) => [file.slice(9, 19), text] as const)
      .sort(([a], [b]) => (a < b ? 1 : -1))
      .filter(([, text]) => plain(text).includes("zurich"));
    const entries = Object.entries(files)
      .filter(([file]) => file.startsWith("notebooks/"))
      .flatMap(([, text]) => text.split(/\n(?=\d{4}-\d{2}-\d{2} — )/))
      .filter((entry) => plain(entry.slice(13)).includes("zurich"));
    expect(days.length).toBeGreaterThan(3);

    app = await launchDesktop(sandbox);
    await untilFrame(app);
    const browser = app.browser;
    await (await browser.$("textarea.editor-face")).waitForExist({ timeout: 30_000 });
    await browser.keys([Key.Ctrl, "f"]);
    await browser.waitUntil(() => browser.execute(() => document.activeElement?.id === "journal-search"), { timeout: 10_000 });
    await browser.keys("zurich");

    const count = await browser.$(".search-count");
    await browser.waitUntil(async () => (await count.getText()) === `${days.length} days, ${entries.length} notebook entries`, {
      timeout: 30_000,
      timeoutMsg: `expected ${days.length} days and ${entries.length} entries, saw "${await count.getText()}"`,
    });
    const labels = await browser.execute(() => [...document.querySelectorAll(".search-result-where")].slice(0, 3).map((el) => el.textContent));
    expect(labels).toEqual(days.slice(0, 3).map(([day]) => fullDateLabel(day)));

    // One key per call: the driver sends a key named twice in one call only once.
    for (const key of [Key.ArrowDown, Key.ArrowDown, Key.Enter]) await browser.keys(key);
    const [day, text] = days[2]!;
    await browser.waitUntil(async () => (await (await browser.$(".mast time")).getAttribute("datetime")) === day, { timeout: 10_000 });
    const shown = await browser.execute(() => {
      const field = document.querySelector<HTMLTextAreaElement>("textarea.editor-face")!;
      return { start: field.selectionStart, end: field.selectionEnd, focused: document.activeElement === field };
    });
    // The first occurrence in the day, exactly as written.
    expect(text.slice(shown.start, shown.end)).toBe("Zürich");
    expect(plain(text.slice(0, shown.start)).includes("zurich")).toBe(false);
    expect(shown.focused).toBe(true);

    await (await browser.$("//button[normalize-space()='Back to results']")).click();
    await browser.waitUntil(async () => (await browser.$(".search-result[aria-selected='true']").getAttribute("id")) === "search-result-2", {
      timeout: 10_000,
    });
    expect(await (await browser.$("#journal-search")).getValue()).toBe("zurich");
  });
});
