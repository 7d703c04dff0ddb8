// Several tabs of browser mode are several writers of one journal in IndexedDB: each sees what
// the others save, lines typed in turn all stay, one line changed in two tabs keeps both versions
// for the person to settle, and clips filed in two tabs are each filed once.
import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { addDays, dayLabel, makeFiledKey, todayKey } from "../../model/index";
import { useProfiles } from "../support/profiles";
import { readRecords, storedJournal } from "../support/browserRecords";

const TODAY = todayKey();
const YESTERDAY = addDays(TODAY, -1);
const FIELD = "textarea.editor-face";

const { profile: newProfile, open } = useProfiles();
let context: BrowserContext | undefined;

/** One browser profile whose first tab finds `journal` in local storage, as an earlier version of the page left it. */
async function profile(journal: { journals?: Record<string, string>; keywords?: string[] } = {}): Promise<void> {
  const record = { version: 2, journals: journal.journals ?? {}, keywords: journal.keywords ?? [], notebooks: {}, filed: [] };
  context = await newProfile({ "tarnvale.v2": JSON.stringify(record) });
}

async function tab(day: string = TODAY): Promise<Page> {
  const page = await open(context!);
  if (day !== TODAY) await showDay(page, day);
  return page;
}

async function showDay(page: Page, day: string): Promise<void> {
  await page.locator("aside.rail .nav-item", { hasText: dayLabel(day) }).first().click();
  await page.locator("aside.rail .nav-item.on", { hasText: dayLabel(day) }).first().waitFor();
}

const text = (page: Page) => page.$eval(FIELD, (el: HTMLTextAreaElement) => el.value);

/** Types a line at the end of the field. */
async function typeLine(page: Page, line: string): Promise<void> {
  await page.locator(FIELD).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(line);
  await page.keyboard.press("Shift+Enter");
}

/** Waits until the tab's field shows every one of `lines`. */
async function shows(page: Page, lines: readonly string[]): Promise<void> {
  await expect.poll(() => text(page), { timeout: 10_000 }).toSatisfy((value: string) => lines.every((line) => value.includes(line)));
}

describe("tabs typing in turn", () => {
  it.each([
    ["two tabs, the same day", 2, [TODAY, TODAY], false],
    ["three tabs, the same day", 3, [TODAY, TODAY, TODAY], false],
    ["three tabs, the same day, each reloaded before it types", 3, [TODAY, TODAY, TODAY], true],
    ["two tabs, different days", 2, [TODAY, YESTERDAY], false],
    ["two tabs, different days, each reloaded before it types", 2, [TODAY, YESTERDAY], true],
  ] as const)("%s: a fresh tab shows every line", async (_, count, days, reload) => {
    await profile({ journals: { [YESTERDAY]: "Yesterday.\n" } });
    const tabs: Page[] = [];
    for (let i = 0; i < count; i++) tabs.push(await tab(days[i]));
    const typed = new Map<string, string[]>([[TODAY, []], [YESTERDAY, ["Yesterday."]]]);
    for (let round = 1; round <= 2; round++) {
      for (const [i, page] of tabs.entries()) {
        if (reload) {
          await page.reload();
          await page.waitForSelector(FIELD, { timeout: 30_000 });
          if (days[i] !== TODAY) await showDay(page, days[i]!);
        }
        // What the other tabs typed reached this one before it types.
        await shows(page, typed.get(days[i]!)!);
        const line = `Tab ${i + 1}, round ${round}.`;
        await typeLine(page, line);
        typed.get(days[i]!)!.push(line);
      }
    }
    const fresh = await tab();
    await shows(fresh, typed.get(TODAY)!);
    const journal = await storedJournal(fresh);
    for (const [day, lines] of typed) for (const line of lines) expect(journal.journals[day]).toContain(line);
  });
});

/** Holds the notices of other tabs' saves in this tab until released: a tab busy elsewhere, or a notice late. */
async function holdNotices(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { held: Array<() => void> | null };
    w.held = [];
  });
}

async function releaseNotices(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { held: Array<() => void> | null };
    const held = w.held ?? [];
    w.held = null;
    for (const deliver of held) deliver();
  });
}

async function noticesCanBeHeld(): Promise<void> {
  await context!.addInitScript(() => {
    const w = window as unknown as { held: Array<() => void> | null };
    w.held = null;
    const add = BroadcastChannel.prototype.addEventListener;
    BroadcastChannel.prototype.addEventListener = function (this: BroadcastChannel, type: string, listener: EventListenerOrEventListenerObject, options?: boolean | AddEventListenerOptions) {
      const deliver = (event: Event) => (typeof listener === "function" ? listener.call(this, event) : listener.handleEvent(event));
      add.call(this, type, (event: Event) => (w.held === null ? deliver(event) : w.held.push(() => deliver(event))), options);
    } as typeof add;
  });
}

describe("one line changed in two tabs", () => {
  it("keeps both versions, lists the other in every tab's rail and settles it there", async () => {
    await profile({ journals: { [TODAY]: "Morning.\nThe shared line.\nEvening.\n" } });
    await noticesCanBeHeld();
    const first = await tab();
    const second = await tab();
    await holdNotices(second);

    const replaceLine = async (page: Page, words: string) => {
      await page.$eval(FIELD, (el: HTMLTextAreaElement) => {
        const at = el.value.indexOf("The shared line.");
        el.focus();
        el.setSelectionRange(at, at + "The shared line.".length);
      });
      // The editor learns of the selection through the selection events.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await page.keyboard.type(words);
    };
    await replaceLine(first, "The first tab's line.");
    await expect.poll(async () => (await readRecords(first))[`journals/${TODAY}.md`]).toContain("The first tab's line.");
    // The second tab has not heard of it: its save finds the record changed and keeps the other beside it.
    await replaceLine(second, "The second tab's line.");
    await releaseNotices(second);

    const conflicts = (page: Page) => page.locator("section.rail-conflicts");
    for (const page of [first, second]) await conflicts(page).getByRole("status").filter({ hasText: "1 conflicting copy from your other tabs" }).waitFor({ timeout: 10_000 });
    const records = await readRecords(first);
    const copies = Object.keys(records).filter((path) => path.startsWith(`journals/${TODAY}.conflict-`));
    expect(copies).toHaveLength(1);
    expect([records[`journals/${TODAY}.md`], records[copies[0]!]].sort()).toEqual([
      "Morning.\nThe first tab's line.\nEvening.\n",
      "Morning.\nThe second tab's line.\nEvening.\n",
    ]);
    // Both tabs show the day as it is stored.
    for (const page of [first, second]) await expect.poll(() => text(page)).toBe(records[`journals/${TODAY}.md`]);

    const fresh = await tab();
    await conflicts(fresh).getByRole("button").first().click();
    await fresh.getByRole("button", { name: "Add the copy's extra lines to the day" }).click();
    for (const page of [first, second, fresh]) await expect.poll(() => conflicts(page).count(), { timeout: 10_000 }).toBe(0);
    const settled = await storedJournal(fresh);
    expect(settled.journals[TODAY]).toContain("The first tab's line.");
    expect(settled.journals[TODAY]).toContain("The second tab's line.");
    expect(Object.keys(await readRecords(fresh)).filter((path) => path.includes(".conflict-"))).toEqual([]);
  });
});

describe("filing in two tabs", () => {
  it("files each tab's clip once, into one notebook holding both", async () => {
    await profile({ journals: { [YESTERDAY]: "Yesterday.\n" }, keywords: ["idea"] });
    const first = await tab(TODAY);
    const second = await tab(YESTERDAY);
    for (const [page, words] of [
      [first, "from the first tab"],
      [second, "from the second tab"],
    ] as const) {
      await page.locator(FIELD).click();
      await page.keyboard.press("Control+End");
      await page.keyboard.insertText(`/idea ${words}`);
      await page.keyboard.press("Shift+Enter");
      await page.locator("pre.highlight .clip.locked").first().waitFor();
    }
    const journal = await storedJournal(await tab());
    expect(journal.filed.sort()).toEqual([makeFiledKey(TODAY, "idea", "from the first tab"), makeFiledKey(YESTERDAY, "idea", "from the second tab")].sort());
    const entries = journal.notebooks.idea!.split("\n\n").filter((entry) => entry !== "");
    expect(entries.sort()).toEqual([`${TODAY} — from the first tab`, `${YESTERDAY} — from the second tab`].sort());
  });
});
