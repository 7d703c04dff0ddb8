// The month calendar, the year view and the counts in Chromium: the grid's cells and names, the
// keys across months, opening days from both, and the counts following what is typed.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addDays, addMonths, fullDateLabel, monthName, movedDay } from "../../model/index";
import { EditorBrowser, FIELD, STORAGE_KEY, TODAY, journalJson, settle, type Seed } from "./editorPage";

const YESTERDAY = addDays(TODAY, -1);
const TWO_AGO = addDays(TODAY, -2);
const FIVE_AGO = addDays(TODAY, -5);
const LONG_DAY = addDays(TODAY, -3);
const SEED: Seed = {
  days: {
    [YESTERDAY]: "One two three.",
    [TWO_AGO]: "/idea a lamp\n  for the desk",
    [LONG_DAY]: "word ".repeat(520),
    [FIVE_AGO]: "今日は良い天気です",
    [addDays(TODAY, -4)]: "   ",
    [addDays(TODAY, -6)]: "…!",
  },
  keywords: ["idea"],
};

let browser: EditorBrowser;
beforeAll(async () => {
  browser = await EditorBrowser.start();
});
afterAll(async () => {
  await browser.close();
});

const rail = (page: Page) => page.getByRole("navigation", { name: "Sidebar" });
const calendar = (page: Page) => rail(page).getByRole("grid");
const cell = (page: Page, day: string) => page.locator(`[role="gridcell"][data-day="${day}"]`);
const monthTitle = (day: string) => `${monthName(Number(day.slice(5, 7)))} ${day.slice(0, 4)}`;
const focusedDay = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.day ?? null);
const shownDay = (page: Page) => page.locator("h1 time").getAttribute("datetime");
/** Written days, counted once the frame that showed them is drawn. */
const counted = (page: Page) => page.waitForFunction(() => !document.querySelector(".journal-counts")?.textContent?.includes("counting"));

describe("the month calendar", () => {
  it("names every day of the open month with its date and words, shades by length and outlines today", async () => {
    const page = await browser.open(SEED);
    await counted(page);
    await expect.poll(() => calendar(page).getAttribute("aria-label")).toBe(monthTitle(TODAY));
    const [year, month] = [Number(TODAY.slice(0, 4)), Number(TODAY.slice(5, 7))];
    expect(await calendar(page).locator("[data-day]").count()).toBe(new Date(year, month, 0).getDate());
    // The locale's week: Chromium here speaks en-US, whose weeks start on Sunday.
    expect(await calendar(page).getByRole("columnheader").first().getAttribute("abbr")).toBe("Sunday");

    const expected: Array<[string, string, string]> = [
      [YESTERDAY, `${fullDateLabel(YESTERDAY)}, 3 words`, "1"],
      [TWO_AGO, `${fullDateLabel(TWO_AGO)}, 5 words`, "1"],
      [LONG_DAY, `${fullDateLabel(LONG_DAY)}, 520 words`, "4"],
      [FIVE_AGO, `${fullDateLabel(FIVE_AGO)}, 5 words`, "1"],
      [addDays(TODAY, -4), fullDateLabel(addDays(TODAY, -4)), "0"],
      // Written, but with no word in it.
      [addDays(TODAY, -6), `${fullDateLabel(addDays(TODAY, -6))}, 0 words`, "1"],
      [TODAY, fullDateLabel(TODAY), "0"],
    ];
    for (const [day, name, step] of expected) {
      if (day.slice(0, 7) !== TODAY.slice(0, 7)) continue;
      expect([await cell(page, day).getAttribute("aria-label"), await cell(page, day).getAttribute("data-step")]).toEqual([name, step]);
    }
    expect(await calendar(page).locator('[aria-current="date"]').getAttribute("data-day")).toBe(TODAY);
    expect(await calendar(page).locator('[aria-selected="true"]').getAttribute("data-day")).toBe(TODAY);
    expect(await calendar(page).locator('[tabindex="0"]').getAttribute("data-day")).toBe(TODAY);
  });

  it("moves by day, week, month and to the week's ends with the keys, across months, and opens the day chosen", async () => {
    const page = await browser.open(SEED);
    await cell(page, TODAY).focus();
    const first = 0; // Sunday, as above
    let day = TODAY;
    for (const key of ["PageUp", "ArrowLeft", "ArrowUp", "Home", "End", "ArrowDown", "PageUp", "ArrowRight"]) {
      await page.keyboard.press(key);
      day = movedDay(day, key, first) as string;
      expect([key, await focusedDay(page)]).toEqual([key, day]);
      expect(await calendar(page).getAttribute("aria-label")).toBe(monthTitle(day));
    }
    expect(await calendar(page).locator('[tabindex="0"]').count()).toBe(1);
    await page.keyboard.press("Enter");
    await expect.poll(() => shownDay(page)).toBe(day);
    // The calendar stays on the opened day's month, the day marked as the one shown.
    expect(await calendar(page).locator('[aria-selected="true"]').getAttribute("data-day")).toBe(day);
  });

  it("follows the day the desk opens, and opens no day after today", async () => {
    const page = await browser.open(SEED);
    const lastMonth = addMonths(TODAY, -1);
    await rail(page).getByRole("button", { name: "Previous month" }).click();
    await cell(page, lastMonth).click();
    await expect.poll(() => shownDay(page)).toBe(lastMonth);
    // The header's arrows step the desk; the calendar goes with it into today's month.
    for (let d = lastMonth; d < TODAY; d = addDays(d, 1)) await page.getByRole("button", { name: "Next day" }).click();
    await expect.poll(() => calendar(page).getAttribute("aria-label")).toBe(monthTitle(TODAY));

    await rail(page).getByRole("button", { name: "Next month" }).click();
    const later = addMonths(TODAY, 1);
    expect(await cell(page, later).getAttribute("aria-disabled")).toBe("true");
    await cell(page, later).click({ force: true });
    await cell(page, later).press("Enter");
    await settle(page);
    expect(await shownDay(page)).toBe(TODAY);
  });
});

describe("at midnight", () => {
  it("the outline goes to the new day, which can now be opened", async () => {
    const context = await browser.browser.newContext({ viewport: { width: 1100, height: 760 } });
    try {
      const [y, m, d] = TODAY.split("-").map(Number) as [number, number, number];
      await context.clock.install({ time: new Date(y, m - 1, d, 23, 59, 40) });
      await context.addInitScript(([key, json]) => localStorage.setItem(key, json), [STORAGE_KEY, journalJson(SEED)] as const);
      const page = await context.newPage();
      await page.goto(browser.server.url);
      await page.waitForSelector(FIELD);
      const tomorrow = addDays(TODAY, 1);
      await context.clock.fastForward("00:30");
      await expect.poll(() => calendar(page).locator('[aria-current="date"]').count()).toBe(tomorrow.slice(0, 7) === TODAY.slice(0, 7) ? 1 : 0);
      expect(await cell(page, TODAY).getAttribute("aria-current")).toBeNull();
      // The desk still shows the day it had; the new day is in the next month or in this one.
      if (tomorrow.slice(0, 7) !== TODAY.slice(0, 7)) await rail(page).getByRole("button", { name: "Next month" }).click();
      expect([await cell(page, tomorrow).getAttribute("aria-current"), await cell(page, tomorrow).getAttribute("aria-disabled")]).toEqual(["date", null]);
      await cell(page, tomorrow).click();
      await expect.poll(() => shownDay(page)).toBe(tomorrow);
    } finally {
      await context.close();
    }
  });
});

describe("the year view", () => {
  it("shows twelve months shaded alike, opens a day, and Escape goes back to the writing", async () => {
    const page = await browser.open(SEED);
    await counted(page);
    const year = TODAY.slice(0, 4);
    await rail(page).getByRole("button", { name: `${monthTitle(TODAY)}, show the year` }).click();
    const desk = page.getByRole("main");
    await expect.poll(() => desk.locator("h1").innerText()).toBe(year);
    expect(await desk.getByRole("grid").count()).toBe(12);
    // The shown day has the focus; the long day is as dark here as in the rail.
    expect(await focusedDay(page)).toBe(TODAY);
    if (LONG_DAY.startsWith(year)) expect(await desk.locator(`[data-day="${LONG_DAY}"]`).getAttribute("data-step")).toBe("4");
    // The keys run on across the months and stay within the year.
    await page.keyboard.press("PageUp");
    expect(await focusedDay(page)).toBe(TODAY.slice(5, 7) === "01" ? TODAY : addMonths(TODAY, -1));
    for (let i = 0; i < 60; i++) await page.keyboard.press("ArrowDown");
    // Down to the year's last week, and no further.
    expect(await focusedDay(page)).toMatch(new RegExp(`^${year}-12-(2[5-9]|3[01])$`));
    await page.keyboard.press("Escape");
    await page.waitForSelector(`${FIELD}:focus`);

    await rail(page).getByRole("button", { name: `${monthTitle(TODAY)}, show the year` }).click();
    // Ctrl+E, the way back to the writing from anywhere, leaves the year view too.
    await page.keyboard.press("Control+e");
    await page.waitForSelector(`${FIELD}:focus`);

    await rail(page).getByRole("button", { name: `${monthTitle(TODAY)}, show the year` }).click();
    const target = YESTERDAY.startsWith(year) ? YESTERDAY : TODAY;
    await desk.locator(`[data-day="${target}"]`).click();
    await expect.poll(() => shownDay(page)).toBe(target);
    expect(await desk.getByRole("grid").count()).toBe(0);
  });
});

describe("the counts", () => {
  it("follow what is typed: the header's words, words today, this month, the streak and the journal's totals", async () => {
    const page = await browser.open(SEED);
    await counted(page);
    const counts = () => rail(page).locator(".journal-counts p").allInnerTexts();
    const header = page.locator(".mast .day-words");
    await expect.poll(() => header.innerText()).toBe("0 words");
    const monthBefore = [YESTERDAY, TWO_AGO, LONG_DAY, FIVE_AGO].filter((d) => d.startsWith(TODAY.slice(0, 7)));
    const monthWordsOf = (extra: number) =>
      monthBefore.reduce((sum, d) => sum + ({ [YESTERDAY]: 3, [TWO_AGO]: 5, [LONG_DAY]: 520, [FIVE_AGO]: 5 }[d] ?? 0), extra);
    // Today unwritten, the run to yesterday still counts; the blank day four days ago ends it.
    await expect.poll(counts).toEqual([
      "3-day streak · longest 3 days",
      `0 words today · ${monthWordsOf(0).toLocaleString("en-US")} this month · 5 days, 533 words`,
    ]);

    // Focused from the keyboard, so the rail stays open and its counts are seen to change.
    await page.locator(FIELD).focus();
    await page.keyboard.type("/idea new words here\nand two");
    await expect.poll(() => header.innerText()).toBe("5 words");
    await expect.poll(counts).toEqual([
      "4-day streak · longest 4 days",
      `5 words today · ${monthWordsOf(5).toLocaleString("en-US")} this month · 6 days, 538 words`,
    ]);
    expect(await cell(page, TODAY).getAttribute("aria-label")).toBe(`${fullDateLabel(TODAY)}, 5 words`);
  });
});
