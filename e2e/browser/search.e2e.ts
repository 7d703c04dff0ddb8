// The journal's search in Chromium: what a query finds and marks, the results on the desk and
// the keys that move through them, opening a hit with it selected, going back to the results,
// Ctrl+F, and the rail's "On this day" (at midnight too).
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addDays, fullDateLabel } from "../../model/index";
import { EditorBrowser, FIELD, STORAGE_KEY, TODAY, journalJson, stored, type Seed } from "./editorPage";

let chromium: EditorBrowser;
beforeAll(async () => {
  chromium = await EditorBrowser.start();
});
afterAll(async () => chromium?.close());

const HOSTILE = "<img src=x onerror=window.__pwned=1> and <b>bold</b>";
const LONG_DAY = `${Array.from({ length: 120 }, (_, i) => `line ${i}`).join("\n")}\nthe needle is here\nafter`;

const JOURNAL: Seed = {
  days: {
    "2025-03-01": "Coffee at the Café Noir with Zoë.\nThe crème brûlée was burnt.",
    "2025-03-02": "CAFE closed. Walked to the river instead.",
    "2025-03-03": "New York, new plans: a trip to new  york.",
    "2025-02-10": `${HOSTILE} are text. a.b (c) axb`,
    "2025-01-05": LONG_DAY,
  },
  keywords: ["idea"],
  notebooks: { idea: "2025-03-01 — crème brûlée recipe\n\tcafe au lait\n\n2025-03-02 — river walk\n\n" },
};

const searchField = (page: Page) => page.getByRole("combobox", { name: "Search the journal" });
const results = (page: Page) => page.locator(".search-view .search-result");
const where = (page: Page) => page.locator(".search-result-where").allTextContents();
const count = (page: Page) => page.locator(".search-count").textContent();
const selectedIndex = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll(".search-result")].findIndex((el) => el.getAttribute("aria-selected") === "true"));

/** Marks of each shown result, in order. */
function marks(page: Page): Promise<string[][]> {
  return page.evaluate(() => [...document.querySelectorAll(".search-result")].map((el) => [...el.querySelectorAll("mark.search-hit")].map((m) => m.textContent ?? "")));
}

async function search(page: Page, query: string) {
  await searchField(page).fill(query);
  await page.waitForSelector(".search-view");
}

/** The field's text and selection, in the day editor or the notebook view. */
function selection(page: Page, selector: string) {
  return page.$eval(selector, (el: HTMLTextAreaElement) => ({
    selected: el.value.slice(el.selectionStart, el.selectionEnd),
    focused: document.activeElement === el,
  }));
}

describe("matching", () => {
  let page: Page;
  beforeAll(async () => {
    page = await chromium.open(JOURNAL);
  });

  it.each<[string, string, string[], string[][]]>([
    ["cafe", "2 days, 1 notebook entry", ["March 2, 2025", "March 1, 2025", "idea · March 1, 2025"], [["CAFE"], ["Café"], ["cafe"]]],
    ["CAFÉ", "2 days, 1 notebook entry", ["March 2, 2025", "March 1, 2025", "idea · March 1, 2025"], [["CAFE"], ["Café"], ["cafe"]]],
    ["zoe", "1 day", ["March 1, 2025"], [["Zoë"]]],
    ["creme BRULEE", "1 day, 1 notebook entry", ["March 1, 2025", "idea · March 1, 2025"], [["crème", "brûlée"], ["crème", "brûlée"]]],
    ["river cafe", "1 day", ["March 2, 2025"], [["CAFE", "river"]]],
    ["walk cafe", "1 day", ["March 2, 2025"], [["CAFE", "Walk"]]],
    ['"new york"', "1 day", ["March 3, 2025"], [["New York", "new  york"]]],
    ['"york new"', "No matches", [], []],
    ["<b>bold</b>", "1 day", ["February 10, 2025"], [["<b>bold</b>"]]],
    ["a.b", "1 day", ["February 10, 2025"], [["a.b"]]],
    ["(c)", "1 day", ["February 10, 2025"], [["(c)"]]],
    ["zebra", "No matches", [], []],
  ])("%j: %s", async (query, total, labels, marked) => {
    await search(page, query);
    await expect.poll(() => count(page)).toBe(total);
    expect(await where(page)).toEqual(labels);
    expect(await marks(page)).toEqual(marked);
  });

  it("shows markup in the text as text", async () => {
    await search(page, "onerror");
    await expect.poll(() => count(page)).toBe("1 day");
    expect(await page.locator(".search-result-line").first().textContent()).toBe(`${HOSTILE} are text. a.b (c) axb`);
    expect(await page.locator(".search-view img, .search-view b").count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: unknown }).__pwned)).toBeUndefined();
  });
});

describe("results and keys", () => {
  it("arrow keys choose, Enter opens the day with the first hit selected and in view, Back returns to the same place", async () => {
    const days: Record<string, string> = { ...JOURNAL.days };
    for (let i = 1; i <= 40; i++) days[addDays("2024-06-01", -i)] = `Day ${i} by the harbour.`;
    const page = await chromium.open({ ...JOURNAL, days });
    await search(page, "harbour");
    await expect.poll(() => count(page)).toBe("40 days");
    expect(await selectedIndex(page)).toBe(0);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowUp");
    expect(await selectedIndex(page)).toBe(1);

    // Into the list itself: paging down to the 31st, which scrolls the list.
    await page.locator(".search-results").focus();
    await page.keyboard.press("PageDown");
    await page.keyboard.press("PageDown");
    await page.keyboard.press("PageDown");
    expect(await selectedIndex(page)).toBe(31);
    const listScroll = await page.$eval(".search-results", (el) => el.scrollTop);
    expect(listScroll).toBeGreaterThan(0);
    await page.keyboard.press("Enter");
    await page.waitForSelector(FIELD);
    expect(await page.locator(".mast time").getAttribute("datetime")).toBe(addDays("2024-06-01", -32));
    expect(await selection(page, FIELD)).toEqual({ selected: "harbour", focused: true });

    await page.getByRole("button", { name: "Back to results" }).click();
    await page.waitForSelector(".search-results");
    expect(await searchField(page).inputValue()).toBe("harbour");
    expect(await selectedIndex(page)).toBe(31);
    expect(await page.$eval(".search-results", (el) => el.scrollTop)).toBe(listScroll);
  });

  it("a long list is rendered a part at a time, as far as it is scrolled", async () => {
    const days: Record<string, string> = {};
    for (let i = 1; i <= 60; i++) days[addDays("2024-06-01", -i)] = `Day ${i} by the harbour.`;
    const page = await chromium.open({ days });
    await search(page, "harbour");
    await expect.poll(() => count(page)).toBe("60 days");
    // A first part, and the next while it is within a screen of view.
    const first = await results(page).count();
    expect(first).toBeGreaterThanOrEqual(16);
    expect(first).toBeLessThan(60);
    await page.$eval(".search-results", (el) => (el.scrollTop = el.scrollHeight));
    await expect.poll(() => results(page).count()).toBeGreaterThan(first);
    await page.locator(".search-results").focus();
    await page.keyboard.press("End");
    await expect.poll(() => results(page).count()).toBe(60);
    expect(await selectedIndex(page)).toBe(59);
  });

  it("keys that come faster than the page renders each move on from the one before", async () => {
    const page = await chromium.open(JOURNAL);
    await search(page, "cafe");
    await expect.poll(() => where(page)).toEqual(["March 2, 2025", "March 1, 2025", "idea · March 1, 2025"]);
    await page.$eval("#journal-search", (input) => {
      for (const key of ["ArrowDown", "ArrowDown", "Enter"]) input.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
    });
    await page.waitForSelector("textarea.notebook-face");
    expect(await selection(page, "textarea.notebook-face")).toEqual({ selected: "cafe", focused: true });
  });

  it("a hit far down a long day is scrolled into view", async () => {
    const page = await chromium.open(JOURNAL);
    await search(page, "needle");
    await expect.poll(() => count(page)).toBe("1 day");
    await results(page).first().click();
    await page.waitForSelector(FIELD);
    expect(await selection(page, FIELD)).toEqual({ selected: "needle", focused: true });
    const view = await page.$eval(FIELD, (el: HTMLTextAreaElement) => {
      const style = getComputedStyle(el);
      const line = parseFloat(style.lineHeight);
      return { top: el.scrollTop, height: el.clientHeight, hit: parseFloat(style.paddingTop) + 120 * line, line };
    });
    expect(view.top).toBeGreaterThan(0);
    expect(view.hit).toBeGreaterThanOrEqual(view.top);
    expect(view.hit + view.line).toBeLessThanOrEqual(view.top + view.height);
  });

  it("a notebook entry opens its notebook with the hit selected, also with log dates hidden", async () => {
    const page = await chromium.open(JOURNAL);
    await page.evaluate(() => localStorage.setItem("tarnvale.hide-notebook-log-dates", "1"));
    await page.reload();
    await search(page, "au lait");
    await expect.poll(() => where(page)).toEqual(["idea · March 1, 2025"]);
    await results(page).first().click();
    await page.waitForSelector("textarea.notebook-face");
    expect(await page.locator(".mast h1").textContent()).toBe("idea");
    expect(await selection(page, "textarea.notebook-face")).toEqual({ selected: "au", focused: true });
  });

  it("searching leaves the day committed; any other navigation ends the search", async () => {
    const page = await chromium.open({ days: { [TODAY]: "/idea open thought" }, keywords: ["idea"], notebooks: { idea: "older\n\n" } });
    await search(page, "thought");
    await expect.poll(async () => (await stored(page)).notebooks.idea).toBe(`older\n\n${TODAY} — open thought\n\n`);
    await expect.poll(() => where(page)).toEqual([fullDateLabel(TODAY), `idea · ${fullDateLabel(TODAY)}`]);
    expect(await page.locator(".hint").textContent()).toMatch(/^↑ and ↓ move through the results/);

    await results(page).first().click();
    await page.getByRole("button", { name: "Previous day" }).click();
    expect(await searchField(page).inputValue()).toBe("");
    expect(await page.getByRole("button", { name: "Back to results" }).count()).toBe(0);
  });
});

describe("Ctrl+F", () => {
  it("asks for the journal's search, or in a notebook for its own; Ctrl+Shift+F always for the journal's", async () => {
    const page = await chromium.open(JOURNAL);
    await page.keyboard.press("Control+f");
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("journal-search");

    await page.locator(".rail .nav-item", { hasText: /^idea$/ }).click();
    await page.waitForSelector("textarea.notebook-face");
    await page.locator("textarea.notebook-face").click();
    await page.keyboard.press("Control+f");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Search this notebook");
    await page.keyboard.press("Control+Shift+F");
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("journal-search");
  });

  it("opens a closed rail first", async () => {
    const page = await chromium.open(JOURNAL, { width: 700 });
    expect(await page.locator("aside.rail.open").count()).toBe(0);
    await page.keyboard.press("Control+f");
    await page.waitForSelector("aside.rail.open");
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("journal-search");
    await page.keyboard.type("river");
    await page.waitForSelector(".search-result");
    await page.keyboard.press("Enter");
    await page.waitForSelector(FIELD);
    expect(await selection(page, FIELD)).toEqual({ selected: "river", focused: true });
    expect(await page.locator("aside.rail.open").count()).toBe(0);
  });
});

describe("On this day", () => {
  const section = (page: Page) => page.locator(".rail .on-this-day");
  const lines = (page: Page) => section(page).locator(".nav-item").allInnerTexts();

  /** The page with its clock set to a local date and time. */
  async function openAt(time: string, seed: Seed): Promise<Page> {
    const context = await chromium.browser.newContext({ viewport: { width: 1100, height: 760 } });
    await context.addInitScript(([key, json]) => localStorage.setItem(key, json), [STORAGE_KEY, journalJson(seed)] as const);
    const page = await context.newPage();
    await page.clock.install({ time: new Date(time) });
    await page.goto(chromium.server.url);
    await page.waitForSelector(FIELD, { timeout: 30_000 });
    return page;
  }

  it("lists earlier years on today's date with their first words, and opens a day", async () => {
    const page = await openAt("2026-03-01T10:00:00", {
      days: {
        "2025-03-01": "One year back: rain all day, the river rose past the old bridge and kept rising.",
        "2023-03-01": "Three years.",
        "2024-02-29": "Leap day.",
        "2025-03-02": "Not today's date.",
        "2026-03-01": "Today itself.",
      },
    });
    expect(await lines(page)).toEqual(["1 year ago\nOne year back: rain all day, the river…", "3 years ago\nThree years."]);
    await section(page).locator(".nav-item").nth(1).click();
    await expect.poll(() => page.locator(".mast time").getAttribute("datetime")).toBe("2023-03-01");
    await page.context().close();
  });

  it("on 29 February shows the years that have it, and follows the date past midnight", async () => {
    const page = await openAt("2028-02-28T23:59:30", {
      days: { "2024-02-29": "Leap day four years back.", "2020-02-29": "Eight years back.", "2027-02-28": "Last year's 28th.", "2024-03-01": "March." },
    });
    expect(await lines(page)).toEqual(["1 year ago\nLast year's 28th."]);
    await page.clock.fastForward(60_000);
    await expect.poll(() => lines(page)).toEqual(["4 years ago\nLeap day four years back.", "8 years ago\nEight years back."]);
    await page.clock.fastForward(24 * 3600_000);
    await expect.poll(() => lines(page)).toEqual(["4 years ago\nMarch."]);
    expect(await page.locator(".rail .nav-item", { hasText: "Today" }).first().innerText()).toBe(`Today\n${fullDateLabel("2028-03-01")}`);
    await page.context().close();
  });

  it("is not shown when no earlier year has today's date", async () => {
    const page = await chromium.open({ days: { [addDays(TODAY, -1)]: "Yesterday." } });
    await page.waitForSelector(".rail .nav-item");
    expect(await section(page).count()).toBe(0);
  });
});
