// Browser mode's storage in Chromium with real IndexedDB: a keystroke's save with the ten-year
// journal against the same with a one-day journal, and start-up with the ten-year journal against
// the desktop's read of the same journal (its files read and mapped to the journal in this
// process) and against browser mode's start-up with the one-day journal. Each journal is imported
// through the page, as a person would. Prints figures; asserts nothing. Needs the built page.
import fs from "node:fs";
import type { Browser, Page } from "playwright-core";
import { todayKey } from "../model/index";
import { buildExportDocument } from "../storage/exportDocument";
import { filesToState } from "../storage/layout";
import { journal } from "../testing/journal";
import { launchChromium, servePage, type PageServer } from "../e2e/support/browser";
import { figure, fmt, makeTenYearJournal, median, readJournalFiles, timeMs } from "./support";

const KEYSTROKES = 40;
const STARTS = 5;
const FIELD = "textarea.editor-face";

/** A fresh profile holding the journal of `document`, imported through the page; its page, once every record is stored. */
async function profileWith(browser: Browser, server: PageServer, document: string, days: number): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector(FIELD, { timeout: 60_000 });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("button", { name: "Import markdown" }).click()]);
  await chooser.setFiles({ name: "journal.md", mimeType: "text/markdown", buffer: Buffer.from(document) });
  const storedDays = () =>
    page.evaluate(async () => {
      const db = await new Promise<IDBDatabase>((resolve) => (indexedDB.open("tarnvale").onsuccess = (e) => resolve((e.target as IDBOpenDBRequest).result)));
      const keys = await new Promise<IDBValidKey[]>((resolve) => (db.transaction("records").objectStore("records").getAllKeys().onsuccess = (e) => resolve((e.target as IDBRequest<IDBValidKey[]>).result)));
      db.close();
      return keys.filter((key) => String(key).startsWith("journals/")).length;
    });
  for (let waited = 0; (await storedDays()) < days; waited += 500) {
    if (waited > 300_000) throw new Error("The imported journal was not stored.");
    await page.waitForTimeout(500);
  }
  return page;
}

/**
 * Milliseconds from navigation to today's page shown (a large journal's first frame, else the
 * whole journal) and to the whole journal in the store, over `STARTS` reloads; checks `days` are shown.
 */
async function startUp(page: Page, days: number): Promise<{ shown: number; whole: number }> {
  const times: number[] = [];
  const shownAt: number[] = [];
  for (let i = 0; i < STARTS; i++) {
    await page.reload();
    await page.waitForSelector(FIELD, { timeout: 120_000 });
    await page.waitForFunction(() => performance.getEntriesByName("tarnvale:whole").length > 0);
    const [preview, whole] = await page.evaluate(() => ["tarnvale:preview", "tarnvale:whole"].map((name) => performance.getEntriesByName(name)[0]?.startTime));
    times.push(whole!);
    shownAt.push(preview ?? whole!);
  }
  const shown = await page.locator("aside.rail [role=tree] [role=treeitem]").count();
  if (days > 1 && shown < 2) throw new Error("The journal read at start-up is not the one imported.");
  return { shown: median(shownAt), whole: median(times) };
}

/**
 * Milliseconds from each key's keydown to the notice of its save committed (the page announces
 * every committed save to the other tabs; a second channel in the page hears it), one key at a time.
 */
async function keystrokeSaves(page: Page): Promise<number> {
  await page.evaluate(() => {
    const w = window as unknown as { saves: number[] };
    w.saves = [];
    let typed: number | null = null;
    document.addEventListener("keydown", () => (typed = performance.now()), true);
    new BroadcastChannel("tarnvale.records").onmessage = (event: MessageEvent<{ paths: string[] }>) => {
      if (typed === null || !event.data.paths.some((path) => path.startsWith("journals/"))) return;
      w.saves.push(performance.now() - typed);
      typed = null;
    };
  });
  await page.locator(FIELD).click();
  await page.keyboard.press("Control+End");
  for (let i = 1; i <= KEYSTROKES; i++) {
    await page.keyboard.press("x");
    await page.waitForFunction((n) => (window as unknown as { saves: number[] }).saves.length >= n, i);
    await page.waitForTimeout(30);
  }
  return median(await page.evaluate(() => (window as unknown as { saves: number[] }).saves.slice(5)));
}

async function main() {
  if (!fs.existsSync("build/page/index.html")) throw new Error("build/page is missing: run npm run build first.");
  const dir = makeTenYearJournal();
  const reads: number[] = [];
  let state = filesToState(readJournalFiles(dir)).state;
  for (let i = 0; i < STARTS; i++) reads.push(timeMs(() => (state = filesToState(readJournalFiles(dir)).state)));
  const desktopRead = median(reads);
  fs.rmSync(dir, { recursive: true, force: true });
  const tenYears = { document: buildExportDocument(state), days: state.journals.size };
  const oneDay = { document: buildExportDocument(journal({ [todayKey()]: "Start.\n" })), days: 1 };

  const server = await servePage();
  const browser = await launchChromium();
  try {
    const small = await profileWith(browser, server, oneDay.document, oneDay.days);
    const smallStart = await startUp(small, oneDay.days);
    const smallSave = await keystrokeSaves(small);
    await small.context().close();

    const large = await profileWith(browser, server, tenYears.document, tenYears.days);
    const largeStart = await startUp(large, tenYears.days);
    const largeSave = await keystrokeSaves(large);
    await large.context().close();

    console.log(`keystroke to its save committed, browser mode: median ${fmt(largeSave)} ms with the ten-year journal, ${fmt(smallSave)} ms with a one-day journal`);
    figure("keystroke to its save committed, browser mode, ten-year journal", largeSave, "ms", { name: "the same with a one-day journal", value: smallSave, unit: "ms" });
    console.log(
      `start-up, browser mode: today's page shown after ${fmt(largeStart.shown)} ms and the whole journal after ${fmt(largeStart.whole)} ms with the ten-year journal, ${fmt(smallStart.whole)} ms with a one-day journal; the desktop's read of the same journal (files read and mapped): ${fmt(desktopRead)} ms`,
    );
    figure("start-up to the whole journal, browser mode, ten-year journal", largeStart.whole, "ms", { name: "the desktop's read of the same journal (files read and mapped)", value: desktopRead, unit: "ms" });
    figure("start-up to the whole journal, browser mode, ten-year journal", largeStart.whole, "ms", { name: "browser mode with a one-day journal", value: smallStart.whole, unit: "ms" });
    figure("start-up to today's page shown, browser mode, ten-year journal", largeStart.shown, "ms", { name: "browser mode with a one-day journal", value: smallStart.shown, unit: "ms" });
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
