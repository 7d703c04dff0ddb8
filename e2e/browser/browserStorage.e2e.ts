// Where browser mode keeps the journal: the page's IndexedDB records, the local-storage journal
// of an earlier version moved in once (also when a reload cut the move short), a journal far
// past local storage's size kept whole, and a refused write said plainly with the text kept.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { buildExportDocument } from "../../storage/exportDocument";
import { filesToState } from "../../storage/layout";
import { useProfiles } from "../support/profiles";
import { readRecords, storedJournal } from "../support/browserRecords";
import { refuseStorage, restoreStorage } from "../support/storageFailure";

const FIELD = "textarea.editor-face";
const TODAY = todayKey();
const REFUSED = "The browser refused to store the journal. Changes are kept only while this page stays open.";

const { chromium, profile, open } = useProfiles();

const localJournal = (page: Page) => page.evaluate(() => [localStorage.getItem("tarnvale.v2"), localStorage.getItem("tarnvale.v1")]);
const fieldText = (page: Page) => page.$eval(FIELD, (el: HTMLTextAreaElement) => el.value);

async function typeAtEnd(page: Page, words: string): Promise<void> {
  await page.locator(FIELD).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(words);
}

describe("the move from local storage", () => {
  const current = JSON.stringify({ version: 2, journals: { "2024-05-02": "Current.\n" }, keywords: ["idea"], notebooks: { idea: "2024-05-02 — x\n\n" }, filed: [] });
  const older = JSON.stringify({ version: 1, entries: { "2024-05-01": "Older.\n" } });

  it.each([
    ["tarnvale.v2", { "tarnvale.v2": current }, { "2024-05-02": "Current.\n" }, ["idea"]],
    ["the older tarnvale.v1", { "tarnvale.v1": older }, { "2024-05-01": "Older.\n" }, []],
    ["both, the current one taken", { "tarnvale.v2": current, "tarnvale.v1": older }, { "2024-05-02": "Current.\n" }, []],
  ] as const)("moves %s into the records once and then removes both keys", async (_, items, days, keywords) => {
    const page = await open(await profile(items));
    const journal = await storedJournal(page);
    expect(journal.journals).toEqual(days);
    if (keywords.length > 0) expect(journal).toMatchObject({ keywords, notebooks: { idea: "2024-05-02 — x\n\n" } });
    expect(await localJournal(page)).toEqual([null, null]);
    // Typed after the move and reloaded: the records are the journal, nothing is moved in again.
    await typeAtEnd(page, "Today.");
    await expect.poll(async () => (await storedJournal(page)).journals[TODAY]).toBe("Today.");
    await page.evaluate((entries) => Object.entries(entries).forEach(([key, value]) => localStorage.setItem(key, value)), items);
    await page.reload();
    await page.waitForSelector(FIELD);
    expect((await storedJournal(page)).journals).toEqual({ ...days, [TODAY]: "Today." });
  });

  it("text a tab of the earlier page wrote to local storage after the move is kept beside the records, for the person to settle", async () => {
    const page = await open(await profile({ "tarnvale.v2": current }));
    await storedJournal(page);
    const later = JSON.stringify({ version: 2, journals: { "2024-05-02": "Current.\nWritten in an old tab.\n" }, keywords: ["idea"], notebooks: { idea: "2024-05-02 — x\n\n" }, filed: [] });
    await page.evaluate((json) => localStorage.setItem("tarnvale.v2", json), later);
    await page.reload();
    await page.waitForSelector(FIELD);
    await page.locator("section.rail-conflicts").getByRole("status").filter({ hasText: "1 conflicting copy" }).waitFor();
    const records = await readRecords(page);
    expect(records["journals/2024-05-02.md"]).toBe("Current.\n");
    expect(Object.entries(records).filter(([path]) => path.startsWith("journals/2024-05-02.conflict-")).map(([, text]) => text)).toEqual([
      "Current.\nWritten in an old tab.\n",
    ]);
    expect(await localJournal(page)).toEqual([null, null]);
  });

  it("a move cut short by a reload leaves local storage as it was and is made again", async () => {
    const ctx = await profile({ "tarnvale.v2": current });
    // On the first load the move's transaction is held open (a request after each write), so the reload comes before it commits.
    await ctx.addInitScript(() => {
      if (sessionStorage.getItem("held") !== null) return;
      sessionStorage.setItem("held", "1");
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (this: IDBObjectStore, ...args: Parameters<typeof put>) {
        const request = put.apply(this, args);
        const spin = (): void => void (this.get("spin").onsuccess = spin);
        spin();
        (window as unknown as { moving: boolean }).moving = true;
        return request;
      };
    });
    const page = await ctx.newPage();
    await page.goto(chromium.server.url);
    await page.waitForFunction(() => (window as unknown as { moving?: boolean }).moving === true);
    expect(await localJournal(page)).toEqual([current, null]);
    await page.reload();
    await page.waitForSelector(FIELD, { timeout: 30_000 });
    expect((await storedJournal(page)).journals).toEqual({ "2024-05-02": "Current.\n" });
    expect(await localJournal(page)).toEqual([null, null]);
  });
});

/** The project's ten-year journal as an export document, with its size in characters. */
function tenYearExport(): { document: string; days: number; chars: number } {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-e2e-journal-"));
  try {
    execFileSync(process.execPath, [path.resolve("scripts/make-journal.mjs"), "--out", dir]);
    const files: Record<string, string> = { "tarnvale.json": fs.readFileSync(path.join(dir, "tarnvale.json"), "utf8") };
    for (const sub of ["journals", "notebooks"]) for (const name of fs.readdirSync(path.join(dir, sub))) files[`${sub}/${name}`] = fs.readFileSync(path.join(dir, sub, name), "utf8");
    const state = filesToState(files).state;
    const chars = [...state.journals.values(), ...state.notebooks.values()].reduce((n, text) => n + text.length, 0);
    return { document: buildExportDocument(state), days: state.journals.size, chars };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/** How many day records there are and how many characters all records hold. */
const recordSizes = (page: Page) =>
  readRecords(page).then((records) => ({
    days: Object.keys(records).filter((p) => p.startsWith("journals/")).length,
    chars: Object.entries(records).reduce((n, [p, text]) => n + (p === "tarnvale.json" ? 0 : text.length), 0),
  }));

describe("a large journal", () => {
  it("keeps the ten-year journal whole: imported, reloaded and typed into", { timeout: 240_000 }, async () => {
    const big = tenYearExport();
    // Far past what local storage holds (about 5.2 M characters).
    expect(big.chars).toBeGreaterThan(6_000_000);
    const page = await open(await profile());
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("button", { name: "Import markdown" }).click()]);
    await chooser.setFiles({ name: "journal.md", mimeType: "text/markdown", buffer: Buffer.from(big.document) });
    await expect.poll(() => recordSizes(page), { timeout: 120_000 }).toEqual({ days: big.days, chars: big.chars });
    expect(await page.locator(".rail-error").count()).toBe(0);

    await page.reload();
    await page.waitForSelector(FIELD, { timeout: 120_000 });
    // Today's page was shown before the whole journal was read.
    await page.waitForFunction(() => performance.getEntriesByName("tarnvale:whole").length > 0);
    const marks = await page.evaluate(() => ["tarnvale:preview", "tarnvale:whole"].map((name) => performance.getEntriesByName(name)[0]?.startTime ?? null));
    expect(marks[0]).not.toBeNull();
    expect(marks[0]!).toBeLessThan(marks[1]!);
    await typeAtEnd(page, "Typed after the reload.");
    await expect.poll(async () => (await readRecords(page))[`journals/${TODAY}.md`], { timeout: 30_000 }).toContain("Typed after the reload.");
    await page.reload();
    await page.waitForSelector(FIELD, { timeout: 120_000 });
    expect(await fieldText(page)).toContain("Typed after the reload.");
    const after = await recordSizes(page);
    expect(after.days).toBe(big.days + (big.document.includes(`### ${TODAY}`) ? 0 : 1));
    expect(after.chars).toBeGreaterThanOrEqual(big.chars);
  });
});

describe("the browser's limits", () => {
  it("asks once for persistent storage and says plainly when the quota is nearly used, with the export at hand", async () => {
    const ctx = await profile();
    // The browser's answers stood in: the site holds 85 of its 100 MB.
    await ctx.addInitScript(() => {
      const w = window as unknown as { persistAsked: number };
      w.persistAsked = 0;
      Object.assign(navigator.storage, {
        persisted: async () => false,
        persist: async () => (w.persistAsked += 1) > 0,
        estimate: async () => ({ usage: 85e6, quota: 100e6 }),
      });
    });
    const page = await open(ctx);
    const note = page.locator(".rail-storage-note[role=status]");
    await expect.poll(() => note.locator("p").innerText()).toBe(
      "This browser's storage for the journal is 85% full. Use Export markdown to keep a copy; once it is full, changes are kept only while this page stays open.",
    );
    expect(await page.evaluate(() => (window as unknown as { persistAsked: number }).persistAsked)).toBe(1);
    const [download] = await Promise.all([page.waitForEvent("download"), note.getByRole("button", { name: "Export markdown" }).click()]);
    expect(download.suggestedFilename()).toMatch(/^tarnvale-.*\.md$/);
  });
});

describe("a refused write", () => {
  it("says so with the export at hand, keeps the text in the page, asks before the tab closes, and saves on retry", async () => {
    const page = await open(await profile({ "tarnvale.v2": JSON.stringify({ version: 2, journals: { [TODAY]: "Start." } }) }));
    await storedJournal(page);
    await refuseStorage(page);
    await typeAtEnd(page, " Kept in memory.");
    // A click in the page closed the rail.
    await page.getByRole("button", { name: "Show sidebar" }).click();
    const error = page.locator(".rail-error[role=alert]");
    await expect.poll(() => error.locator("p").innerText(), { timeout: 20_000 }).toBe(REFUSED);
    expect(await error.getByRole("button", { name: "Export markdown" }).count()).toBe(1);
    expect(await fieldText(page)).toBe("Start. Kept in memory.");
    expect((await readRecords(page))[`journals/${TODAY}.md`]).toBe("Start.");

    // Closing now would lose the text: the page asks first, and staying keeps it.
    const asked = new Promise<string>((resolve) => page.once("dialog", (dialog) => void dialog.dismiss().then(() => resolve(dialog.type()))));
    await page.close({ runBeforeUnload: true });
    expect(await asked).toBe("beforeunload");
    expect(page.isClosed()).toBe(false);

    await restoreStorage(page);
    await error.getByRole("button", { name: "Retry save" }).click();
    await expect.poll(() => error.count()).toBe(0);
    expect((await storedJournal(page)).journals[TODAY]).toBe("Start. Kept in memory.");
    // Everything saved: the tab closes without asking.
    let dialogs = 0;
    page.on("dialog", (dialog) => {
      dialogs += 1;
      void dialog.accept();
    });
    const closed = new Promise((resolve) => page.once("close", resolve));
    await page.close({ runBeforeUnload: true });
    await closed;
    expect(dialogs).toBe(0);
  });
});
